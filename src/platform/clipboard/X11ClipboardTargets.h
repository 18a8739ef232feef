#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard/Clipboard.h"

namespace ravu::platform {

// Tells what kind of content the X clipboard offers from its owner's list of targets alone,
// without ever fetching the content: the owner may be slow, hung, or hold 15 MB of text. Asks on
// an X connection and a thread of its own ("x11.clipboard"), and waits at most kAnswerTimeout
// for the owner; one that does not answer in time gets nothing. Asks made while one is under way
// are answered by it.
class X11ClipboardTargets {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout{200};
    // Runs on the asking thread of this class, with nothing when the owner did not answer in time.
    using Answer = std::function<void(std::optional<ClipboardContentKind>)>;

    // Null when the display does not answer. `displayName` empty means $DISPLAY.
    static std::unique_ptr<X11ClipboardTargets> connect(const std::string& displayName = {});
    // Ends the thread: waits at most for the ask under way.
    ~X11ClipboardTargets();

    X11ClipboardTargets(const X11ClipboardTargets&) = delete;
    X11ClipboardTargets& operator=(const X11ClipboardTargets&) = delete;

    void ask(Answer answer);

private:
    class Connection;
    explicit X11ClipboardTargets(std::unique_ptr<Connection> connection);
    void run();

    std::unique_ptr<Connection> m_connection;  // used on the thread only
    std::mutex m_mutex;
    std::condition_variable m_asked;
    std::vector<Answer> m_waiting;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace ravu::platform
