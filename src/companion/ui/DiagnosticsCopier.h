#pragma once

#include <QObject>
#include <map>
#include <string>
#include <string_view>

namespace ravu {
class RavuTelemetry;
namespace platform {
class Clipboard;
}
}  // namespace ravu

namespace ravu::ui {

// The four facts that "Copy Diagnostics" adds to the report.
std::map<std::string, std::string> diagnosticContext(bool accessibilityGranted, bool screenRecordingGranted,
                                                     int connectedClients, std::string_view dictationMode);

// Puts the diagnostic report on the clipboard. The report is built on the telemetry worker; the
// clipboard is written back on the main thread, by each request in the order they finish.
class DiagnosticsCopier final : public QObject {
    Q_OBJECT
public:
    DiagnosticsCopier(RavuTelemetry& telemetry, platform::Clipboard& clipboard, QObject* parent = nullptr);

    void copy(std::map<std::string, std::string> extraContext);

Q_SIGNALS:
    void copied();

private:
    RavuTelemetry& m_telemetry;
    platform::Clipboard& m_clipboard;
};

}  // namespace ravu::ui
