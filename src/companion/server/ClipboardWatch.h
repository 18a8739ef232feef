#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/protocol/RavuControlMessage.h"

namespace ravu {

class InputClock;
class RepeatingTimer;
namespace platform {
class Clipboard;
}

// Tells the clients what the clipboard holds while any is greeted: each greeting is answered
// with the clipboard as it is, and a poll reads the change counter every 0.75 s and reports each
// change once, as the clipboard is at that tick. Main thread.
class ClipboardWatch {
public:
    static constexpr std::chrono::milliseconds kPollInterval{750};

    struct Links {
        const platform::Clipboard& clipboard;
        InputClock& clock;
        std::function<void(const RavuControlMessage&)> broadcast;
        std::function<bool()> hasSessions;  // the poll ends at a tick that finds no session
    };

    // `context` owns the poll's timer callbacks.
    ClipboardWatch(Links links, QObject* context);
    ~ClipboardWatch();

    // A client greeted: the status to answer it with. The poll runs from now on. While a poll
    // runs, what it has reported stays, so a change made just before this greeting still reaches
    // the clients already watching; the greeting that starts the poll is the only watcher, and it
    // already knows.
    ClipboardStatusUpdate greet();
    // A screenshot was put on the clipboard: every client hears of it, and the poll does not
    // report that change again.
    void screenshotCopied(std::int64_t changeCount);
    // No client is greeted any more, or the server stopped.
    void stop();

    ClipboardStatusUpdate currentStatus() const;
    bool isPolling() const { return m_poll != nullptr; }

private:
    void startIfNeeded();
    void poll();

    Links m_links;
    QObject* m_context;
    std::unique_ptr<RepeatingTimer> m_poll;
    std::int64_t m_lastReportedChangeCount = -1;
};

}  // namespace ravu
