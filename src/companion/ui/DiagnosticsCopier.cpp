#include "companion/ui/DiagnosticsCopier.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/QueuedCall.h"
#include "platform/clipboard/Clipboard.h"
#include "telemetry/RavuTelemetry.h"

namespace ravu::ui {
namespace {

std::string grantWord(bool granted) { return granted ? "Granted" : "Missing"; }

}  // namespace

std::map<std::string, std::string> diagnosticContext(bool accessibilityGranted, bool screenRecordingGranted,
                                                     int connectedClients, std::string_view dictationMode) {
    return {
        {"Accessibility", grantWord(accessibilityGranted)},
        {"ScreenRecording", grantWord(screenRecordingGranted)},
        {"ConnectedClients", std::to_string(connectedClients)},
        {"DictationMode", std::string(dictationMode)},
    };
}

DiagnosticsCopier::DiagnosticsCopier(RavuTelemetry& telemetry, platform::Clipboard& clipboard, QObject* parent)
    : QObject(parent), m_telemetry(telemetry), m_clipboard(clipboard) {}

void DiagnosticsCopier::copy(std::map<std::string, std::string> extraContext) {
    QPointer<DiagnosticsCopier> self(this);
    m_telemetry.exportDiagnosticReport(std::move(extraContext), [self](std::string report) {
        // On the telemetry worker: hand the text to the main thread (the application object outlives
        // the telemetry); a copier gone by then drops it.
        postQueued(QCoreApplication::instance(), [self, report = std::move(report)] {
            if (!self) return;
            self->m_clipboard.clear();
            self->m_clipboard.setText(report, platform::TextSensitivity::Ordinary);
            Q_EMIT self->copied();
        });
    });
}

}  // namespace ravu::ui
