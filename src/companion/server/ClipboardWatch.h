#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/protocol/RavuControlMessage.h"
#include "platform/clipboard/Clipboard.h"

namespace ravu {

class InputClock;
class RepeatingTimer;

// Tells the clients what the clipboard holds while any is greeted: each greeting is answered
// with what the watch knows, and a poll reads the change counter every 0.75 s and, when it
// moved, asks what the clipboard offers; each answer that tells of a change is reported once.
// The asking never waits: an owner that does not answer in time leaves the last known status
// as it is until the clipboard changes again. Main thread.
class ClipboardWatch {
public:
    static constexpr std::chrono::milliseconds kPollInterval{750};

    struct Links {
        platform::Clipboard& clipboard;
        InputClock& clock;
        std::function<void(const RavuControlMessage&)> broadcast;
        std::function<bool()> hasSessions;  // the poll ends at a tick that finds no session
    };

    // `context` owns the poll's timer callbacks.
    ClipboardWatch(Links links, QObject* context);
    ~ClipboardWatch();

    // A client greeted: the status to answer it with, as last known (asked again first when the
    // clipboard changed; an answer that comes later reaches it through the poll). The poll runs
    // from now on. While a poll runs, what it has reported stays, so a change made just before
    // this greeting still reaches the clients already watching; the greeting that starts the
    // poll is the only watcher, and it already knows.
    ClipboardStatusUpdate greet();
    // A screenshot was put on the clipboard: every client hears of it, and the poll does not
    // report that change again.
    void screenshotCopied(std::int64_t changeCount);
    // No client is greeted any more, or the server stopped.
    void stop();

    bool isPolling() const { return m_poll != nullptr; }

private:
    void startIfNeeded();
    void poll();
    void askIfChanged();
    void answered(std::int64_t changeCount, std::optional<platform::ClipboardContentKind> kind);
    void reportIfNewer();

    Links m_links;
    QObject* m_context;
    std::unique_ptr<RepeatingTimer> m_poll;
    std::optional<ClipboardStatusUpdate> m_known;  // the last answer, at the change count asked
    std::int64_t m_askedChangeCount = -1;
    bool m_asking = false;
    bool m_greeting = false;  // greet() tells its own client; the others hear at the next tick
    std::int64_t m_lastReportedChangeCount = -1;
    bool m_reportedEmptyUnasked = false;                              // a greeting before any answer was told "empty"
    std::shared_ptr<bool> m_lifetime = std::make_shared<bool>(true);  // for answers that come late
};

}  // namespace ravu
