#pragma once

#include <cassert>
#include <deque>
#include <utility>
#include <vector>

#include "platform/screenshot/ScreenshotTool.h"

namespace ravu::platform {

// The test oracle: records every request and holds it until the test finishes it, optionally
// putting a picture on the clipboard first, as a real tool would.
class RecordingScreenshotTool final : public ScreenshotTool {
public:
    explicit RecordingScreenshotTool(Clipboard& clipboard) : m_clipboard(clipboard) {}

    void take(ScreenshotArea area, std::function<void(ScreenshotOutcome)> finished) override {
        m_requests.push_back(area);
        m_pending.push_back(std::move(finished));
    }

    const std::vector<ScreenshotArea>& requests() const { return m_requests; }
    bool hasPending() const { return !m_pending.empty(); }

    // Ends the oldest pending request.
    void finishOldest(ScreenshotOutcome outcome, std::vector<std::uint8_t> pictureCopied = {}) {
        assert(!m_pending.empty());
        auto finished = std::move(m_pending.front());
        m_pending.pop_front();
        if (!pictureCopied.empty()) m_clipboard.setPngImage(std::move(pictureCopied));
        finished(std::move(outcome));
    }

private:
    Clipboard& m_clipboard;
    std::vector<ScreenshotArea> m_requests;
    std::deque<std::function<void(ScreenshotOutcome)>> m_pending;
};

}  // namespace ravu::platform
