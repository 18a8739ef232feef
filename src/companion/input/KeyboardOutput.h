#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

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

    struct TextPacing {
        std::size_t chunkUnits;           // UTF-16 units per chunk, a surrogate pair kept whole
        std::chrono::microseconds pause;  // between chunks
    };

    // Pauses end on `clock`'s timers, which stop with `context`.
    KeyboardOutput(InputClock& clock, QObject* context, TextPacing pacing, Post post)
        : m_clock(clock), m_context(context), m_pacing(pacing), m_post(std::move(post)) {}

    void post(platform::HostEvent event);
    void pause(std::chrono::microseconds duration);
    // Types `text` as text events (a press and a release per chunk) with the pacing's pauses
    // between the chunks; the text waits as one piece, not as its chunks.
    void type(std::u16string text);
    // Drops the text and the pauses still waiting; key strokes still waiting are posted at once,
    // so that no press loses its release.
    void dropText();
    // Nothing waits and no pause runs: what is posted now goes out at once.
    bool isIdle() const { return !m_paused && m_waiting.empty(); }

private:
    struct Item {
        std::optional<platform::HostEvent> event;
        std::chrono::microseconds pause{};
        std::u16string text;  // the part not yet typed
    };

    // Posts the next chunk of `text` and takes it off; true when more is left.
    bool typeChunk(std::u16string& text);
    void startPause(std::chrono::microseconds duration);
    void drain();

    InputClock& m_clock;
    QObject* m_context;
    const TextPacing m_pacing;
    Post m_post;
    std::deque<Item> m_waiting;
    bool m_paused = false;
    std::uint64_t m_pauseGeneration = 0;  // a dropped pause's timer finds it changed
};

}  // namespace ravu
