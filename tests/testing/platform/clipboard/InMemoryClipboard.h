#pragma once

#include "platform/clipboard/Clipboard.h"

namespace ravu::platform {

// A clipboard that only this process sees: the backend for tests.
class InMemoryClipboard final : public Clipboard {
public:
    std::int64_t changeCount() const override { return m_changeCount; }
    void setPngImage(std::vector<std::uint8_t> png) override {
        m_png = std::move(png);
        ++m_changeCount;
    }
    void setText(const std::string& text, TextSensitivity sensitivity) override {
        m_text = text;
        m_sensitivity = sensitivity;
        m_png.clear();
        ++m_changeCount;
    }
    std::string text() const override { return m_text; }
    void clear() override {
        m_text.clear();
        m_png.clear();
        ++m_changeCount;
    }
    const std::vector<std::uint8_t>& png() const { return m_png; }
    TextSensitivity sensitivity() const { return m_sensitivity; }

private:
    std::int64_t m_changeCount = 0;
    std::vector<std::uint8_t> m_png;
    std::string m_text;
    TextSensitivity m_sensitivity = TextSensitivity::Ordinary;
};

}  // namespace ravu::platform
