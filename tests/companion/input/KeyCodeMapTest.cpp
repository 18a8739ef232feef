#include <gtest/gtest.h>

#include "companion/input/KeyCodeMap.h"
#include "platform/events/EvdevKeyCodes.h"

namespace ravu {
namespace {

TEST(KeyCodeMap, NamesInAnyCaseGiveTheirCodes) {
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"return", 36},
        {"RETURN", 36},
        {"ReTuRn", 36},
        {"esc", 53},
        {"escape", 53},
        {"delete", 51},
        {"backspace", 51},
        {"forward_delete", 117},
        {"caps_lock", 57},
        {"capslock", 57},
        {"a", 0},
        {"b", 11},
        {"5", 23},
        {"6", 22},
        {"quote", 39},
        {"f13", 105},
        {"F19", 80},
        {"fn", 63},
        {"command", 55},
        {"right_command", 54},
        {"right_option", 61},
        {"right_control", 62},
        {"right_shift", std::nullopt},
        {"hyper", std::nullopt},
        {"", std::nullopt},
        {" return", std::nullopt},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(KeyCodeMap::code(name), code) << name;
    EXPECT_EQ(KeyCodeMap::codes().size(), 92u);
}

TEST(KeyCodeMap, AKeyIsFoundByItsNameInAnyCaseAndKeepsItLowerCase) {
    EXPECT_EQ(KeyCodeMap::key("Right_Option"), (MacKey{"right_option", 61, KeyModifier::option}));
    EXPECT_EQ(KeyCodeMap::key("F5"), (MacKey{"f5", 96, std::nullopt}));
    EXPECT_EQ(KeyCodeMap::key("right_shift"), std::nullopt);
}

TEST(KeyCodeMap, FnAndNumericPadCodes) {
    EXPECT_EQ(KeyCodeMap::fnCodes().size(), 28u);
    for (const char* name : {"left", "home", "page_down", "forward_delete", "f1", "f12", "f19"}) {
        EXPECT_TRUE(KeyCodeMap::fnCodes().contains(*KeyCodeMap::code(name))) << name;
    }
    for (const char* name : {"return", "delete", "a", "fn", "caps_lock"}) {
        EXPECT_FALSE(KeyCodeMap::fnCodes().contains(*KeyCodeMap::code(name))) << name;
    }
    EXPECT_EQ(KeyCodeMap::numpadCodes(), (std::set<std::uint16_t>{123, 124, 125, 126}));
}

TEST(KeyCodeMap, FlagsOfModifierKeyNamesAndModifiers) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"command", 0x100000},
        {"Right_Command", 0x100000},
        {"shift", 0x20000},
        {"option", 0x80000},
        {"right_option", 0x80000},
        {"control", 0x40000},
        {"right_control", 0x40000},
        {"fn", 0x800000},
        {"caps_lock", std::nullopt},
        {"a", std::nullopt},
        {"right_shift", std::nullopt},
    };
    for (const auto& [name, flag] : cases) EXPECT_EQ(KeyCodeMap::flag(std::string_view(name)), flag) << name;
    const std::pair<const char*, std::optional<KeyModifier>> modifiers[] = {
        {"Command", KeyModifier::command}, {"right_command", KeyModifier::command},
        {"shift", KeyModifier::shift},     {"right_option", KeyModifier::option},
        {"CONTROL", KeyModifier::control}, {"fn", KeyModifier::fn},
        {"right_shift", std::nullopt},     {"caps_lock", std::nullopt},
    };
    for (const auto& [name, modifier] : modifiers) EXPECT_EQ(KeyCodeMap::modifier(name), modifier) << name;
    std::size_t modifierKeys = 0;
    for (const auto& [name, code] : KeyCodeMap::codes()) modifierKeys += KeyCodeMap::key(name)->modifier.has_value();
    EXPECT_EQ(modifierKeys, 8u);
    EXPECT_FALSE(KeyCodeMap::key("caps_lock")->modifier);

    EXPECT_EQ(KeyCodeMap::flags({}), 0u);
    EXPECT_EQ(KeyCodeMap::flags({KeyModifier::command, KeyModifier::shift, KeyModifier::command}), 0x120000u);
    EXPECT_EQ(KeyCodeMap::flags({KeyModifier::option, KeyModifier::control, KeyModifier::fn}), 0x8C0000u);
}

}  // namespace
}  // namespace ravu

namespace ravu {
namespace {

// On Wayland keys go by their evdev codes: every key of the table has one, each its own, and a
// modifier key goes by the key its flag stands for; fn has none anywhere.
TEST(KeyCodeMap, EveryKeyHasAnEvdevCodeOfItsOwnOrIsAModifier) {
    std::map<int, std::uint16_t> macCodeOfEvdev;
    for (const auto& [name, code] : KeyCodeMap::codes()) {
        SCOPED_TRACE(name);
        const auto evdev = platform::evdevCodeForMacKeyCode(code);
        if (KeyCodeMap::modifier(name)) {
            EXPECT_FALSE(evdev);
            continue;
        }
        ASSERT_TRUE(evdev);
        const auto [known, added] = macCodeOfEvdev.emplace(*evdev, code);
        EXPECT_TRUE(added || known->second == code) << "evdev " << *evdev << " is also Mac code " << known->second;
    }
    EXPECT_EQ(macCodeOfEvdev.size(), 81u);  // names sharing a key ("esc", "escape") share its code
}

}  // namespace
}  // namespace ravu
