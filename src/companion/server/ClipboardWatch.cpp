#include "companion/server/ClipboardWatch.h"

#include "companion/input/InputClock.h"

namespace ravu {
namespace {

ClipboardStatusUpdate statusOf(platform::ClipboardContentKind kind, std::int64_t changeCount) {
    using Kind = ClipboardStatusUpdate::ContentKind;
    switch (kind) {
        case platform::ClipboardContentKind::image:
            return {true, Kind::image, changeCount};
        case platform::ClipboardContentKind::text:
            return {true, Kind::text, changeCount};
        case platform::ClipboardContentKind::empty:
            break;
    }
    return {false, Kind::empty, changeCount};
}

}  // namespace

// Asks at once, so that the first greeting finds the clipboard known.
ClipboardWatch::ClipboardWatch(Links links, QObject* context) : m_links(std::move(links)), m_context(context) {
    askIfChanged();
}

ClipboardWatch::~ClipboardWatch() = default;

ClipboardStatusUpdate ClipboardWatch::greet() {
    m_greeting = true;
    askIfChanged();
    m_greeting = false;
    // Before any answer came: empty, until the first answer says otherwise.
    const ClipboardStatusUpdate status =
        m_known.value_or(ClipboardStatusUpdate{false, ClipboardStatusUpdate::ContentKind::empty, m_askedChangeCount});
    if (!m_poll) {
        m_lastReportedChangeCount = status.changeCount;
        m_reportedEmptyUnasked = !m_known;
    }
    startIfNeeded();
    return status;
}

void ClipboardWatch::screenshotCopied(std::int64_t changeCount) {
    m_lastReportedChangeCount = changeCount;
    m_reportedEmptyUnasked = false;
    m_links.broadcast(msg::ClipboardStatus{{true, ClipboardStatusUpdate::ContentKind::screenshot, changeCount}});
}

void ClipboardWatch::stop() { m_poll.reset(); }

// One timer at most: a poll that ended and the one that replaced it cannot meet.
void ClipboardWatch::startIfNeeded() {
    if (m_poll) return;
    m_poll = m_links.clock.startRepeating(kPollInterval, m_context, [this] { poll(); });
}

// Reads only the change counter on a quiet tick; what the clipboard offers is asked when it moved.
void ClipboardWatch::poll() {
    if (!m_links.hasSessions()) {
        m_poll.reset();
        return;
    }
    reportIfNewer();
    askIfChanged();
}

// One ask at a time; a change made while one is under way is asked about when it is answered.
void ClipboardWatch::askIfChanged() {
    const std::int64_t count = m_links.clipboard.changeCount();
    if (m_asking || count == m_askedChangeCount) return;
    m_asking = true;
    m_askedChangeCount = count;
    m_links.clipboard.askContentKind(
        [this, count, alive = std::weak_ptr<bool>(m_lifetime)](std::optional<platform::ClipboardContentKind> kind) {
            if (alive.lock()) answered(count, kind);
        });
}

// Without an answer the last known status stays, and the owner is not asked again until the
// clipboard changes.
void ClipboardWatch::answered(std::int64_t changeCount, std::optional<platform::ClipboardContentKind> kind) {
    m_asking = false;
    if (kind) m_known = statusOf(*kind, changeCount);
    if (!m_greeting) reportIfNewer();
    askIfChanged();
}

// Counts only grow: an answer about a change already told of, or one before it, is no news,
// unless what was told was a guess the answer corrects.
void ClipboardWatch::reportIfNewer() {
    if (!m_poll || !m_known) return;
    const bool corrects =
        m_reportedEmptyUnasked && m_known->changeCount == m_lastReportedChangeCount && m_known->hasContent;
    if (m_known->changeCount <= m_lastReportedChangeCount && !corrects) return;
    m_lastReportedChangeCount = m_known->changeCount;
    m_reportedEmptyUnasked = false;
    m_links.broadcast(msg::ClipboardStatus{*m_known});
}

}  // namespace ravu
