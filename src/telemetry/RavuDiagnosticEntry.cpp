/*
 * Converts between system time, seconds since 2001 and ISO 8601 text, and maps diagnostic entries
 * to and from JSON. An entry's file form keeps the time as the plain number, while formatted text
 * is built from two parts, unixSeconds() and milliseconds(). Both parts round down from the same
 * floor, so they describe the same second even for times before 2001.
 */
#include "telemetry/RavuDiagnosticEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace ravu {

TelemetryDate TelemetryDate::from(std::chrono::system_clock::time_point time) {
    // Whole seconds and the fraction apart, so that a time such as .25 stays exact.
    const auto sinceEpoch = time.time_since_epoch();
    // Floor, not truncation, keeps the fraction from going negative before 1970: -0.25 s becomes
    // second -1 plus 0.75.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto fraction = std::chrono::duration<double>(sinceEpoch - seconds).count();
    // The epoch shift is done in integers and the fraction added last: Unix time 978307201.25
    // gives 1.25.
    return TelemetryDate{static_cast<double>(seconds.count() - static_cast<std::int64_t>(kUnixTimeOf2001)) + fraction};
}

std::int64_t TelemetryDate::unixSeconds() const {
    // A damaged file can hold any number; keep to the years 1 to 9999 that the format can show.
    constexpr double kEarliest = -62135596800.0 - kUnixTimeOf2001;
    constexpr double kLatest = 253402300799.0 - kUnixTimeOf2001;
    // Clamped before the cast, because converting a double outside the int64 range is undefined
    // behaviour.
    const double clamped = std::clamp(std::floor(secondsSince2001), kEarliest, kLatest);
    return static_cast<std::int64_t>(clamped) + static_cast<std::int64_t>(kUnixTimeOf2001);
}

int TelemetryDate::milliseconds() const {
    // Rounded to the microsecond first: .123 held as .12299999 is still 123 ms.
    const double fraction = secondsSince2001 - std::floor(secondsSince2001);
    // The cap matters just below a full second: .9999996 rounds to 1000000 microseconds, or 1000
    // ms, which would print four digits and disagree with the second already rounded down.
    return static_cast<int>(std::min<long long>(999, std::llround(fraction * 1e6) / 1000));
}

std::string formatIso8601(TelemetryDate date, bool withMilliseconds) {
    const std::time_t seconds = static_cast<std::time_t>(date.unixSeconds());
    std::tm utc{};
    // gmtime_r fills the local struct, where gmtime would share one buffer between threads.
    gmtime_r(&seconds, &utc);
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900,
                                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string formatted(text, static_cast<std::size_t>(length));
    if (withMilliseconds) {
        // The buffer can be reused because its first content has been copied into `formatted`.
        std::snprintf(text, sizeof text, ".%03d", date.milliseconds());
        formatted += text;
    }
    formatted += 'Z';
    return formatted;
}

JsonValue JsonCoder<RavuDiagnosticEntry>::encode(const RavuDiagnosticEntry& entry) {
    JsonValue object = {
        {"timestamp", JsonCoder<double>::encode(entry.timestamp.secondsSince2001)},
        {"level", std::string(rawValue(entry.level))},
        {"domain", entry.domain},
        {"event", entry.event},
    };
    putOptional(object, "detail", entry.detail);
    return object;
}

RavuDiagnosticEntry JsonCoder<RavuDiagnosticEntry>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return RavuDiagnosticEntry{
        .timestamp = TelemetryDate{reader.required<double>("timestamp")},
        .level = reader.required<RavuDiagnosticEntry::Level>("level"),
        .domain = reader.required<std::string>("domain"),
        .event = reader.required<std::string>("event"),
        .detail = reader.optional<std::string>("detail"),
    };
}

}  // namespace ravu
