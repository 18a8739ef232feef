#include "FacadeFixture.h"

namespace ravu::testing {
namespace {

TEST_F(FacadeTest, ReportWithoutEventsSaysSo) {
    preferences().setString("ravu.telemetry.supportID.v1", "RAVU-TEST-2345");
    auto& telemetry = start();
    telemetry.configure("", "", "3.1.0", "42", std::nullopt);
    EXPECT_EQ(report(),
              "=== Ravu Diagnostic Report ===\n"
              "Support ID: RAVU-TEST-2345\n"
              "Platform: Linux\n"
              "App Version: 3.1.0 (42)\n"
              "Device: ThinkPad X1\n"
              "OS: 12\n"
              "Anonymous Diagnostics Opt-In: On\n"
              "\n"
              "Recent Events (0):\n"
              "  (none recorded yet)");
}

TEST_F(FacadeTest, ReportListsContextSortedAndRedactedThenEvents) {
    preferences().setString("ravu.telemetry.supportID.v1", "RAVU-TEST-2345");
    auto& telemetry = start();
    telemetry.configure("", "", "3.1.0", "42", "Linux Desktop");
    telemetry.track("app_open", "lifecycle");
    settle();  // the worker stamps the time when it takes the event
    clock.advance(std::chrono::milliseconds(1750));
    telemetry.recordError("mac_pair_seal_failed", "pairing", "");
    telemetry.recordError("mac_auth_frame_rejected", "network", "The frame could not be opened.");

    EXPECT_EQ(report({{"Server", "running"}, {"Pairing URI", "ravu://pair?d=SECRET"}, {"Clients", "2"}}),
              "=== Ravu Diagnostic Report ===\n"
              "Support ID: RAVU-TEST-2345\n"
              "Platform: Linux Desktop\n"
              "App Version: 3.1.0 (42)\n"
              "Device: ThinkPad X1\n"
              "OS: 12\n"
              "Anonymous Diagnostics Opt-In: On\n"
              "Clients: 2\n"
              "Pairing URI: ravu://pair?d=[REDACTED]\n"
              "Server: running\n"
              "\n"
              "Recent Events (3):\n"
              "  [2026-03-05T14:07:09Z] [INFO] lifecycle.app_open\n"
              "  [2026-03-05T14:07:11Z] [ERROR] pairing.mac_pair_seal_failed \u2014 \n"
              "  [2026-03-05T14:07:11Z] [ERROR] network.mac_auth_frame_rejected \u2014 The frame could not be opened.");
}

TEST_F(FacadeTest, ReportShowsTheLast60Events) {
    auto& telemetry = start();
    for (int i = 0; i < 70; ++i) telemetry.track("e" + std::to_string(i), "d");
    const auto text = report();
    EXPECT_NE(text.find("Recent Events (60):\n  [2026-03-05T14:07:09Z] [INFO] d.e10\n"), std::string::npos);
    EXPECT_EQ(text.find("d.e9\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("d.e69"));
}

TEST_F(FacadeTest, WarningEntriesFromAnEarlierRunShowAsWarning) {
    ASSERT_FALSE(createFolders(folder / "cache"));
    ASSERT_FALSE(writeFileAtomically(folder / "cache" / "diagnostics_ring.json",
                                     R"([{"timestamp":794412429.9,"level":"warning","domain":"d","event":"w"}])"));
    start();
    EXPECT_TRUE(report().ends_with("Recent Events (1):\n  [2026-03-05T14:07:09Z] [WARNING] d.w"));
}

}  // namespace
}  // namespace ravu::testing
