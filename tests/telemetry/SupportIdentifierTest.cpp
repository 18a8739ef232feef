#include <set>

#include "FacadeFixture.h"

namespace ravu::testing {
namespace {

TEST(SupportIdentifier, GeneratedIdentifiersUseTheAlphabetAndAreValid) {
    std::set<std::string> seen;
    std::set<char> symbols;
    for (int i = 0; i < 200; ++i) {
        const auto id = RavuTelemetry::generateSupportID();
        ASSERT_EQ(id.size(), 14u);
        EXPECT_EQ(id.substr(0, 5), "RAVU-");
        EXPECT_EQ(id[9], '-');
        for (const std::size_t at : {5, 6, 7, 8, 10, 11, 12, 13}) symbols.insert(id[at]);
        EXPECT_TRUE(RavuTelemetry::isValidSupportID(id));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    for (const char symbol : symbols) {
        EXPECT_NE(std::string_view("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(symbol), std::string_view::npos) << symbol;
    }
    EXPECT_GT(symbols.size(), 28u);  // 1600 draws miss one of 32 symbols with negligible odds
}

TEST(SupportIdentifier, ValidityCountsPiecesNotSymbols) {
    const std::pair<const char*, bool> cases[] = {
        {"RAVU-ABCD-EFGH", true},
        {"RAVU-abcd-0000", true},   // the alphabet is not consulted
        {"RAVU--ABCD-EFGH", true},  // empty pieces are dropped before counting
        {"-RAVU-ABCD-EFGH-", true},
        {"RAVU-\u00e9\u00e9\u00e9\u00e9-EFGH", true},  // four characters, eight bytes
        {"ravu-ABCD-EFGH", false},
        {"RAVU-ABCDE-FGH", false},
        {"RAVU-ABC-EFGH", false},
        {"RAVU-ABCD-EFGH-IJKL", false},
        {"RAVU-ABCD", false},
        {"RAVUABCDEFGH", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(RavuTelemetry::isValidSupportID(text), valid) << text;
}

TEST_F(FacadeTest, FirstStartStoresANewIdentifierAndTheOptIn) {
    auto& telemetry = start();
    const auto id = telemetry.supportID();
    EXPECT_TRUE(RavuTelemetry::isValidSupportID(id));
    EXPECT_TRUE(telemetry.isEnabled());
    EXPECT_EQ(preferences().stringValue("ravu.telemetry.supportID.v1"), id);
    EXPECT_EQ(preferences().boolValue("ravu.telemetry.enabled.v1"), true);
    EXPECT_EQ(restart().supportID(), id);  // kept across launches
}

TEST_F(FacadeTest, AnInvalidStoredIdentifierIsReplacedAtStart) {
    for (const char* stored : {"ravu-ABCD-EFGH", "RAVU-ABCDE-FGH", ""}) {
        preferences().setString("ravu.telemetry.supportID.v1", stored);
        const auto id = restart().supportID();
        EXPECT_NE(id, stored);
        EXPECT_TRUE(RavuTelemetry::isValidSupportID(id)) << stored;
        EXPECT_EQ(preferences().stringValue("ravu.telemetry.supportID.v1"), id);
    }
    preferences().setInt("ravu.telemetry.supportID.v1", 7);  // not even text
    EXPECT_TRUE(RavuTelemetry::isValidSupportID(restart().supportID()));
}

TEST_F(FacadeTest, AValidStoredIdentifierIsKeptUnchanged) {
    preferences().setString("ravu.telemetry.supportID.v1", "RAVU-abcd-0000");
    EXPECT_EQ(start().supportID(), "RAVU-abcd-0000");
}

TEST_F(FacadeTest, StoredOptInIsRead) {
    preferences().setBool("ravu.telemetry.enabled.v1", false);
    EXPECT_FALSE(start().isEnabled());
    preferences().setString("ravu.telemetry.enabled.v1", "yes");  // not a boolean: off
    EXPECT_FALSE(restart().isEnabled());
}

TEST_F(FacadeTest, AdoptingTakesATrimmedValidIdentifierAndPersistsIt) {
    auto& telemetry = start();
    const auto own = telemetry.supportID();
    telemetry.adoptSharedSupportID(std::nullopt);
    telemetry.adoptSharedSupportID("RAVU-ABCDE-FGH");
    telemetry.adoptSharedSupportID("   ");
    EXPECT_EQ(telemetry.supportID(), own);

    telemetry.adoptSharedSupportID("  RAVU-PHNE-7777 \n");
    EXPECT_EQ(telemetry.supportID(), "RAVU-PHNE-7777");
    settle();
    EXPECT_EQ(restart().supportID(), "RAVU-PHNE-7777");
}

TEST_F(FacadeTest, EventsCarryTheIdentifierAtTheTimeOfRecording) {
    server.setDefaultStatus(500);
    auto& telemetry = start();
    telemetry.configure("phc_key", server.url());
    const auto own = telemetry.supportID();
    telemetry.track("before", "pairing");
    telemetry.adoptSharedSupportID("RAVU-PHNE-7777");
    telemetry.track("after", "pairing");
    settle();
    const auto queue = queueFile();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]["distinct_id"], own);
    EXPECT_EQ(queue[1]["distinct_id"], "RAVU-PHNE-7777");
}

}  // namespace
}  // namespace ravu::testing
