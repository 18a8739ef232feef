#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ravu {

struct ModelDownloadProgress {
    double fraction = 0;  // bytes written / bytes expected; not clamped
    std::int64_t bytesWritten = 0;
    std::int64_t bytesExpected = 0;
    friend bool operator==(const ModelDownloadProgress&, const ModelDownloadProgress&) = default;
};

// Thins the transfer's running totals to what the interface needs: at most one report per
// interval, plus the one that reaches the expected size. The first report always passes.
class ModelDownloadProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{150};

    // `fallbackExpectedBytes` stands in while the server announces no size (or one below 1).
    explicit ModelDownloadProgressThrottle(std::int64_t fallbackExpectedBytes)
        : m_fallbackExpectedBytes(fallbackExpectedBytes) {}

    std::optional<ModelDownloadProgress> report(Clock::time_point now, std::int64_t bytesWritten,
                                                std::int64_t announcedBytes) {
        const std::int64_t expected = announcedBytes >= 1 ? announcedBytes : m_fallbackExpectedBytes;
        if (expected < 1) return std::nullopt;
        if (m_lastReport && now - *m_lastReport < kInterval && bytesWritten < expected) return std::nullopt;
        m_lastReport = now;
        return ModelDownloadProgress{static_cast<double>(bytesWritten) / static_cast<double>(expected), bytesWritten,
                                     expected};
    }

private:
    std::int64_t m_fallbackExpectedBytes;
    std::optional<Clock::time_point> m_lastReport;
};

}  // namespace ravu
