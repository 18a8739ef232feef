#include <gtest/gtest.h>

#include "telemetry/QueuedPostHogEvent.h"
#include "telemetry/RavuDiagnosticEntry.h"
#include "telemetry/RavuTelemetryValue.h"

namespace ravu {
namespace {

TEST(RavuTelemetryValue, ReadingTriesBooleanIntegerNumberThenString) {
    const std::pair<const char*, RavuTelemetryValue> cases[] = {
        {"true", true},
        {"false", false},
        {"5", std::int64_t{5}},
        {"-9223372036854775808", std::int64_t{INT64_MIN}},
        {"5.0", std::int64_t{5}},
        {"5.5", 5.5},
        {"1e300", 1e300},
        {"18446744073709551615", 18446744073709551615.0},
        {"55555555555555551.5", std::int64_t{55555555555555552}},
        {"\"5\"", "5"},
        {"\"true\"", "true"},
    };
    for (const auto& [json, expected] : cases) {
        const auto value = decodeJsonText<RavuTelemetryValue>(json);
        EXPECT_EQ(value, expected) << json;
        EXPECT_EQ(decodeJsonText<RavuTelemetryValue>(encodeJsonText(value)), value) << json;  // as a restart reads it
    }
}

TEST(RavuTelemetryValue, OtherValuesFailAsTheStringAttempt) {
    const std::pair<const char*, DecodingErrorKind> cases[] = {
        {"null", DecodingErrorKind::valueNotFound},
        {"{}", DecodingErrorKind::typeMismatch},
        {"[1]", DecodingErrorKind::typeMismatch},
    };
    for (const auto& [json, kind] : cases) {
        try {
            decodeJsonText<RavuTelemetryValue>(json);
            ADD_FAILURE() << json;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << json;
        }
    }
}

TEST(RavuTelemetryValue, WritesBareValues) {
    EXPECT_EQ(encodeJsonText(RavuTelemetryValue("usb")), R"("usb")");
    EXPECT_EQ(encodeJsonText(RavuTelemetryValue(7)), "7");
    EXPECT_EQ(encodeJsonText(RavuTelemetryValue(0.5)), "0.5");
    EXPECT_EQ(encodeJsonText(RavuTelemetryValue(true)), "true");
}

TEST(RavuDiagnosticEntry, JsonLeavesOutAnAbsentDetailAndRequiresTheRest) {
    const RavuDiagnosticEntry entry{TelemetryDate{794412429.25}, RavuDiagnosticEntry::Level::warning, "screen",
                                    "mac_screen_stream_error", std::nullopt};
    EXPECT_EQ(encodeJsonText(entry),
              R"({"domain":"screen","event":"mac_screen_stream_error","level":"warning","timestamp":794412429.25})");
    EXPECT_EQ(decodeJsonText<RavuDiagnosticEntry>(encodeJsonText(entry)), entry);
    EXPECT_EQ(decodeJsonText<RavuDiagnosticEntry>(
                  R"({"timestamp":1,"level":"error","domain":"d","event":"e","detail":null,"extra":1})")
                  .detail,
              std::nullopt);
    for (const char* missing : {"timestamp", "level", "domain", "event"}) {
        auto object = JsonValue::parse(R"({"timestamp":1,"level":"info","domain":"d","event":"e"})");
        object.erase(missing);
        EXPECT_THROW(decodeJson<RavuDiagnosticEntry>(object, CodingPath{}), DecodingError) << missing;
    }
}

TEST(TelemetryDate, FormatsUtcWithAndWithoutMilliseconds) {
    const auto date =
        TelemetryDate::from(std::chrono::system_clock::time_point(std::chrono::milliseconds(1772719629250)));
    EXPECT_EQ(date.secondsSince2001, 794412429.25);
    EXPECT_EQ(formatIso8601(date, true), "2026-03-05T14:07:09.250Z");
    EXPECT_EQ(formatIso8601(date, false), "2026-03-05T14:07:09Z");
    EXPECT_EQ(formatIso8601(TelemetryDate{0.123}, true), "2001-01-01T00:00:00.123Z");
    EXPECT_EQ(formatIso8601(TelemetryDate{-0.5}, true), "2000-12-31T23:59:59.500Z");
    // A damaged file's absurd date still formats, at the edge of what the format can show.
    EXPECT_EQ(formatIso8601(TelemetryDate{1e300}, false), "9999-12-31T23:59:59Z");
}

TEST(QueuedPostHogEvent, BatchBodyHoldsTheKeyAndTheEventsInOrder) {
    const std::vector<QueuedPostHogEvent> batch = {
        {"first", "RAVU-AAAA-BBBB", "2026-03-05T14:07:09.250Z", {{"n", 1}}},
        {"second", "RAVU-AAAA-BBBB", "2026-03-05T14:07:10.000Z", {}},
    };
    EXPECT_EQ(encodePostHogBatchRequest("phc_key", batch), JsonValue::parse(R"({"api_key":"phc_key","batch":[
        {"event":"first","distinct_id":"RAVU-AAAA-BBBB","timestamp":"2026-03-05T14:07:09.250Z","properties":{"n":1}},
        {"event":"second","distinct_id":"RAVU-AAAA-BBBB","timestamp":"2026-03-05T14:07:10.000Z","properties":{}}]})"));
    EXPECT_EQ(decodeJsonText<std::vector<QueuedPostHogEvent>>(encodeJsonText(batch)), batch);
}

}  // namespace
}  // namespace ravu
