#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/video/Nv12Picture.h"

namespace ravu {

// Keeps the capture's last picture and hands it out again when a frame is needed and the capture
// sends nothing new: a capture may deliver pictures only when the screen changes, so a still
// screen gives none. A wanted frame is repeated once the given wait has passed without one going
// out, at most once per wait.
// Thread: its own ("screen.repeat"), on which `repeat` runs; the other calls from any thread.
class LastPictureRepeater {
public:
    using Repeat = std::function<void(platform::TimedPicture)>;

    explicit LastPictureRepeater(Repeat repeat);
    // Waits for a repeat under way.
    ~LastPictureRepeater();

    LastPictureRepeater(const LastPictureRepeater&) = delete;
    LastPictureRepeater& operator=(const LastPictureRepeater&) = delete;

    void pictureArrived(const platform::TimedPicture& picture);
    // The last picture goes out again after `wait`, unless the wanted frame went out first.
    void wantFrame(std::chrono::microseconds wait);
    // The wanted frame went out (a new picture came): no repeat is due.
    void frameSent();
    // Forgets the last picture (the capture stopped): nothing is repeated until a new one comes.
    void forget();

private:
    using Clock = std::chrono::steady_clock;

    void run();

    const Repeat m_repeat;
    std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_wake;
    std::optional<platform::TimedPicture> m_last;
    std::optional<Clock::time_point> m_due;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace ravu
