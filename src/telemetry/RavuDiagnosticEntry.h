#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>

#include "core/support/JsonCoding.h"
#include "core/support/StringEnum.h"

namespace ravu {

// A moment as seconds since 1 January 2001 00:00:00 UTC, the number the telemetry files hold.
struct TelemetryDate {
    static constexpr double kUnixTimeOf2001 = 978307200.0;

    double secondsSince2001 = 0;

    static TelemetryDate from(std::chrono::system_clock::time_point time);
    // Whole seconds since 1970, rounded down, for formatting.
    std::int64_t unixSeconds() const;
    // Milliseconds within the second, 0 to 999, rounded down.
    int milliseconds() const;

    friend auto operator<=>(const TelemetryDate&, const TelemetryDate&) = default;
};

// "2026-03-05T14:07:09Z", or with `withMilliseconds` "2026-03-05T14:07:09.250Z" (UTC).
std::string formatIso8601(TelemetryDate date, bool withMilliseconds);

// One recorded event of the diagnostics ring.
struct RavuDiagnosticEntry {
    enum class Level { info, warning, error };

    TelemetryDate timestamp;
    Level level = Level::info;
    std::string domain;
    std::string event;
    std::optional<std::string> detail;

    friend bool operator==(const RavuDiagnosticEntry&, const RavuDiagnosticEntry&) = default;
};

template <>
struct EnumNames<RavuDiagnosticEntry::Level> {
    static constexpr std::array<std::string_view, 3> names{"info", "warning", "error"};
};

template <>
struct JsonCoder<RavuDiagnosticEntry> {
    static JsonValue encode(const RavuDiagnosticEntry& entry);
    static RavuDiagnosticEntry decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
