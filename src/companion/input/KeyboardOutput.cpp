#include "companion/input/KeyboardOutput.h"

#include <variant>

namespace ravu {

void KeyboardOutput::post(platform::HostEvent event) {
    if (m_paused || !m_waiting.empty()) {
        m_waiting.push_back({std::move(event), {}});
        return;
    }
    m_post(event);
}

void KeyboardOutput::pause(std::chrono::microseconds duration) {
    if (m_paused || !m_waiting.empty()) {
        m_waiting.push_back({std::nullopt, duration});
        return;
    }
    startPause(duration);
}

void KeyboardOutput::dropText() {
    std::deque<Item> waiting;
    waiting.swap(m_waiting);
    m_paused = false;
    ++m_pauseGeneration;
    for (auto& item : waiting) {
        if (item.event && std::holds_alternative<platform::KeyStroke>(*item.event)) m_post(*item.event);
    }
}

void KeyboardOutput::startPause(std::chrono::microseconds duration) {
    m_paused = true;
    const std::uint64_t generation = ++m_pauseGeneration;
    m_clock.callAfter(duration, m_context, [this, generation] {
        if (generation != m_pauseGeneration) return;
        m_paused = false;
        drain();
    });
}

void KeyboardOutput::drain() {
    while (!m_paused && !m_waiting.empty()) {
        Item item = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (item.event) {
            m_post(*item.event);
        } else {
            startPause(item.pause);
        }
    }
}

}  // namespace ravu
