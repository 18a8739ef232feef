/*
 * Copies the pairing link and starts two timers per copy, one ending the feedback and one clearing
 * the clipboard.
 */
#include "companion/ui/PairingLink.h"

#include "companion/server/RavuServer.h"
#include "companion/ui/ShellClock.h"
#include "platform/clipboard/Clipboard.h"

namespace ravu::ui {

PairingLink::PairingLink(RavuServer& server, platform::Clipboard& clipboard, ShellClock& clock, QObject* parent)
    : QObject(parent), m_server(server), m_clipboard(clipboard), m_clock(clock) {}

void PairingLink::copy() {
    // The timer keeps this text, so it compares with what was copied even if the server's URI has
    // changed since.
    const std::string link = m_server.pairingURI().toStdString();
    m_clipboard.clear();
    m_clipboard.setText(link, platform::TextSensitivity::Secret);
    const std::uint64_t copy = ++m_copies;
    Q_EMIT copied();
    m_clock.callAfter(kFeedbackDuration, this, [this] { Q_EMIT feedbackEnded(); });
    // A later copy clears on its own time; something else copied since is left alone.
    m_clock.callAfter(kClipboardLifetime, this, [this, copy, link] {
        // Copying the same link twice leaves equal text, so only the count stops the first timer
        // from clearing the second copy early.
        if (copy == m_copies && m_clipboard.text() == link) m_clipboard.clear();
    });
}

}  // namespace ravu::ui
