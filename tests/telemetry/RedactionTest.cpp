#include "FacadeFixture.h"

namespace ravu::testing {
namespace {

TEST(Redaction, EverythingFromThePairingPayloadOnIsReplaced) {
    const std::string longText(300, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"Could not open ravu://pair?d=eyJzZWNyZXQiOiJhYmMifQ and more words",
         "Could not open ravu://pair?d=[REDACTED]"},
        {"ravu://pair?d=", "ravu://pair?d=[REDACTED]"},
        {"two ravu://pair?d=AAA then ravu://pair?d=BBB", "two ravu://pair?d=[REDACTED]"},
        {"RAVU://PAIR?D=abc is another case", "RAVU://PAIR?D=abc is another case"},  // case-sensitive
        {"no secrets here", "no secrets here"},
        {longText, longText.substr(0, 240)},
        // The cut comes after the marker: a prefix near the end shortens it.
        {std::string(220, 'a') + "ravu://pair?d=payload", std::string(220, 'a') + "ravu://pair?d=[REDAC"},
    };
    for (const auto& [text, redacted] : cases) EXPECT_EQ(RavuTelemetry::redactSensitiveTokens(text), redacted) << text;
}

TEST(Redaction, TheLimitCountsCharactersNotBytes) {
    std::string flags;  // each flag is two code points, eight bytes, one character
    for (int i = 0; i < 300; ++i) flags += "\U0001F1E9\U0001F1EA";
    const auto redacted = RavuTelemetry::redactSensitiveTokens(flags);
    EXPECT_EQ(redacted, flags.substr(0, 240 * 8));
}

TEST_F(FacadeTest, RecordedErrorDetailsAreRedactedInRingAndQueue) {
    server.setDefaultStatus(500);
    auto& telemetry = start();
    telemetry.configure("phc_key", server.url());
    telemetry.recordError("mac_pair_seal_failed", "pairing", "bad ravu://pair?d=SECRETSECRET tail",
                          {{"client_platform", "iPhone"}});
    settle();

    const auto ring = recent(1);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].level, RavuDiagnosticEntry::Level::error);
    EXPECT_EQ(ring[0].domain, "pairing");
    EXPECT_EQ(ring[0].detail, "bad ravu://pair?d=[REDACTED]");
    const auto queue = queueFile();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["properties"]["detail"], "bad ravu://pair?d=[REDACTED]");
    EXPECT_EQ(queue[0]["properties"]["client_platform"], "iPhone");
    EXPECT_EQ(server.waitForRequest(0).body.find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace ravu::testing
