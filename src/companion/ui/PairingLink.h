#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <chrono>
#include <cstdint>

namespace ravu {
class RavuServer;
namespace platform {
class Clipboard;
}
}  // namespace ravu

namespace ravu::ui {
class ShellClock;

// "Copy Link": the server's pairing URI on the clipboard, marked sensitive so clipboard managers
// keep it out of their history, and cleared again after a while if the clipboard still holds
// what was copied then. The link holds the pairing secret. Main thread.
class PairingLink final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
public:
    static constexpr std::chrono::milliseconds kFeedbackDuration{1500};
    static constexpr std::chrono::seconds kClipboardLifetime{60};

    PairingLink(RavuServer& server, platform::Clipboard& clipboard, ShellClock& clock, QObject* parent = nullptr);

    Q_INVOKABLE void copy();

Q_SIGNALS:
    void copied();
    // The feedback time of a copy is over (each copy has its own).
    void feedbackEnded();

private:
    RavuServer& m_server;
    platform::Clipboard& m_clipboard;
    ShellClock& m_clock;
    std::uint64_t m_copies = 0;
};

}  // namespace ravu::ui
