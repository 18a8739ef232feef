#include "companion/input/KeyboardOutput.h"

#include <QChar>
#include <algorithm>
#include <variant>

namespace ravu {

void KeyboardOutput::post(platform::HostEvent event) {
    if (!isIdle()) {
        m_waiting.push_back({std::move(event), {}, {}});
        return;
    }
    m_post(event);
}

void KeyboardOutput::pause(std::chrono::microseconds duration) {
    if (!isIdle()) {
        m_waiting.push_back({std::nullopt, duration, {}});
        return;
    }
    startPause(duration);
}

void KeyboardOutput::type(std::u16string text) {
    if (text.empty()) return;
    if (!isIdle()) {
        m_waiting.push_back({std::nullopt, {}, std::move(text)});
        return;
    }
    if (!typeChunk(text)) return;
    m_waiting.push_front({std::nullopt, {}, std::move(text)});
    startPause(m_pacing.pause);
}

bool KeyboardOutput::typeChunk(std::u16string& text) {
    std::size_t length = std::min(m_pacing.chunkUnits, text.size());
    if (length < text.size() && QChar::isHighSurrogate(text[length - 1]) && QChar::isLowSurrogate(text[length])) {
        --length;
    }
    std::u16string chunk = text.substr(0, length);
    text.erase(0, length);
    m_post(platform::UnicodeText{.text = chunk, .isDown = true});
    m_post(platform::UnicodeText{.text = std::move(chunk), .isDown = false});
    return !text.empty();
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
        Item& item = m_waiting.front();
        if (item.event) {
            const platform::HostEvent event = std::move(*item.event);
            m_waiting.pop_front();
            m_post(event);
        } else if (!item.text.empty()) {
            if (typeChunk(item.text)) {
                startPause(m_pacing.pause);
            } else {
                m_waiting.pop_front();
            }
        } else {
            const auto duration = item.pause;
            m_waiting.pop_front();
            startPause(duration);
        }
    }
}

}  // namespace ravu
