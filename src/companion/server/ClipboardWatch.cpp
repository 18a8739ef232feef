#include "companion/server/ClipboardWatch.h"

#include "companion/input/InputClock.h"
#include "platform/clipboard/Clipboard.h"

namespace ravu {

ClipboardWatch::ClipboardWatch(Links links, QObject* context) : m_links(std::move(links)), m_context(context) {}

ClipboardWatch::~ClipboardWatch() = default;

ClipboardStatusUpdate ClipboardWatch::currentStatus() const {
    const platform::Clipboard& clipboard = m_links.clipboard;
    using Kind = ClipboardStatusUpdate::ContentKind;
    switch (clipboard.contentKind()) {
        case platform::ClipboardContentKind::image:
            return {true, Kind::image, clipboard.changeCount()};
        case platform::ClipboardContentKind::text:
            return {true, Kind::text, clipboard.changeCount()};
        case platform::ClipboardContentKind::empty:
            break;
    }
    return {false, Kind::empty, clipboard.changeCount()};
}

ClipboardStatusUpdate ClipboardWatch::greet() {
    const ClipboardStatusUpdate status = currentStatus();
    if (!m_poll) m_lastReportedChangeCount = status.changeCount;
    startIfNeeded();
    return status;
}

void ClipboardWatch::screenshotCopied(std::int64_t changeCount) {
    m_lastReportedChangeCount = changeCount;
    m_links.broadcast(msg::ClipboardStatus{{true, ClipboardStatusUpdate::ContentKind::screenshot, changeCount}});
}

void ClipboardWatch::stop() { m_poll.reset(); }

// One timer at most: a poll that ended and the one that replaced it cannot meet.
void ClipboardWatch::startIfNeeded() {
    if (m_poll) return;
    m_poll = m_links.clock.startRepeating(kPollInterval, m_context, [this] { poll(); });
}

// Reads only the change counter on a quiet tick; the content is looked at when it moved.
void ClipboardWatch::poll() {
    if (!m_links.hasSessions()) {
        m_poll.reset();
        return;
    }
    const std::int64_t count = m_links.clipboard.changeCount();
    if (count == m_lastReportedChangeCount) return;
    m_lastReportedChangeCount = count;
    m_links.broadcast(msg::ClipboardStatus{currentStatus()});
}

}  // namespace ravu
