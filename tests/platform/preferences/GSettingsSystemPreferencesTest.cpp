#include <gtest/gtest.h>

#include <filesystem>

#include "platform/preferences/GSettingsSystemPreferences.h"
#include "testing/CompiledSchemas.h"

namespace ravu::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
namespace keys = preference_keys;

using ravu::testing::CompiledSchemas;
using ravu::testing::TouchpadSettingsWriter;

TEST(GSettingsSystemPreferences, ReadsTheSchemaDefaultsWhenNothingWasSet) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    EXPECT_EQ(preferences.globalDomain(), (json{{keys::kNaturalScrolling, true}}));
    EXPECT_EQ(preferences.persistentDomain(keys::kTrackpadDomain),
              (json{{keys::kTapToClick, false}, {keys::kTwoFingerRightClick, true}}));
}

TEST(GSettingsSystemPreferences, ReadsWhatTheUserSet) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    writer.setBoolean("natural-scroll", false);
    writer.setBoolean("tap-to-click", true);
    writer.setClickMethod("areas");

    EXPECT_EQ(preferences.globalDomain(), (json{{keys::kNaturalScrolling, false}}));
    EXPECT_EQ(preferences.persistentDomain(keys::kTrackpadDomain),
              (json{{keys::kTapToClick, true}, {keys::kTwoFingerRightClick, false}}));
}

TEST(GSettingsSystemPreferences, ClickMethodMapsToTheTwoFingerClickOnlyWhereItSaysSomething) {
    const CompiledSchemas schemas("touchpad");
    TouchpadSettingsWriter writer(schemas.directory());
    const GSettingsSystemPreferences preferences(schemas.directory());

    const struct {
        const char* nick;
        json expected;  // the value of the two-finger click, null when absent
    } cases[] = {{"fingers", true}, {"areas", false}, {"none", false}, {"default", nullptr}};
    for (const auto& c : cases) {
        writer.setClickMethod(c.nick);
        const json domain = preferences.persistentDomain(keys::kTrackpadDomain);
        EXPECT_EQ(domain.value(keys::kTwoFingerRightClick, json()), c.expected) << c.nick;
        EXPECT_TRUE(domain.contains(keys::kTapToClick)) << c.nick;
    }
}

TEST(GSettingsSystemPreferences, OffersNothingBeyondTheBuiltInTrackpadDomain) {
    const CompiledSchemas schemas("touchpad");
    const GSettingsSystemPreferences preferences(schemas.directory());

    for (const auto name : {keys::kBluetoothTrackpadDomain, keys::kSymbolicHotKeysDomain, std::string_view("")}) {
        EXPECT_EQ(preferences.persistentDomain(name), json::object()) << name;
    }
}

// A desktop without the schema, or with keys of other types, must not abort the process (as
// creating settings for a missing schema would): it simply says nothing.
TEST(GSettingsSystemPreferences, MissingOrMistypedSchemaGivesEmptyDomains) {
    const CompiledSchemas other("other");
    const CompiledSchemas mistyped("mistyped");
    const fs::path nowhere = other.directory() / "missing";
    for (const auto& directory : {other.directory(), mistyped.directory(), nowhere}) {
        const GSettingsSystemPreferences preferences(directory);
        EXPECT_EQ(preferences.globalDomain(), json::object()) << directory;
        EXPECT_EQ(preferences.persistentDomain(keys::kTrackpadDomain), json::object()) << directory;
    }
}

}  // namespace
}  // namespace ravu::platform
