#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "companion/input/InputClock.h"
#include "platform/events/HostEvents.h"

namespace ravu {

// The injector's keyboard events in the order they were made, paced on the event loop: a pause
// holds back what follows it for a while without blocking the thread, so a long text neither
// blocks other input, datagrams and sessions nor lets later keyboard events overtake it. While
// nothing waits, an event is posted at once. Main thread only.
class KeyboardOutput {
public:
    using Post = std::function<void(const platform::HostEvent&)>;

    // Pauses end on `clock`'s timers, which stop with `context`.
    KeyboardOutput(InputClock& clock, QObject* context, Post post)
        : m_clock(clock), m_context(context), m_post(std::move(post)) {}

    void post(platform::HostEvent event);
    void pause(std::chrono::microseconds duration);
    // Drops the text and the pauses still waiting; key strokes still waiting are posted at once,
    // so that no press loses its release.
    void dropText();

private:
    struct Item {
        std::optional<platform::HostEvent> event;  // none: a pause
        std::chrono::microseconds pause{};
    };

    void startPause(std::chrono::microseconds duration);
    void drain();

    InputClock& m_clock;
    QObject* m_context;
    Post m_post;
    std::deque<Item> m_waiting;
    bool m_paused = false;
    std::uint64_t m_pauseGeneration = 0;  // a dropped pause's timer finds it changed
};

}  // namespace ravu
