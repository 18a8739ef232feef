#pragma once

#include "platform/clipboard/Clipboard.h"

namespace ravu::platform {

// A clipboard that only this process sees: the backend for tests.
class InMemoryClipboard final : public Clipboard {
public:
    std::int64_t changeCount() const override { return m_changeCount; }
    // At once, as the clipboard of this process alone; nothing while the owner is made silent.
    void askContentKind(ContentKindAnswer answer) override {
        ++m_asks;
        answer(m_answers ? std::optional(m_kind) : std::nullopt);
    }
    // Another program owns the clipboard and stops answering (or answers again).
    void setAnswering(bool answers) { m_answers = answers; }
    int asks() const { return m_asks; }
    void setPngImage(std::vector<std::uint8_t> png) override {
        m_png = std::move(png);
        setContentKind(ClipboardContentKind::image);
    }
    // Another program changed the clipboard.
    void setContentKind(ClipboardContentKind kind) {
        m_kind = kind;
        ++m_changeCount;
    }
    void setText(const std::string& text, TextSensitivity sensitivity) override {
        m_text = text;
        m_sensitivity = sensitivity;
        m_png.clear();
        setContentKind(text.empty() ? ClipboardContentKind::empty : ClipboardContentKind::text);
    }
    std::string text() const override { return m_text; }
    void clear() override {
        m_text.clear();
        m_png.clear();
        setContentKind(ClipboardContentKind::empty);
    }
    const std::vector<std::uint8_t>& png() const { return m_png; }
    TextSensitivity sensitivity() const { return m_sensitivity; }

private:
    std::int64_t m_changeCount = 0;
    bool m_answers = true;
    int m_asks = 0;
    ClipboardContentKind m_kind = ClipboardContentKind::empty;
    std::vector<std::uint8_t> m_png;
    std::string m_text;
    TextSensitivity m_sensitivity = TextSensitivity::Ordinary;
};

}  // namespace ravu::platform
