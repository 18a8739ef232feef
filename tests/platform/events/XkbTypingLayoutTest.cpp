#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/events/XkbTypingLayout.h"

namespace ravu::platform {
namespace {

// What a layout can type is what its keys give on the levels Shift and AltGr reach, in the active
// group; the keysym sent is the keymap's own (EuroSign, not the Unicode keysym of U+20AC).
TEST(XkbTypingLayout, ACharacterIsTypedWhereTheActiveLayoutHasIt) {
    struct Case {
        const char* layout;
        unsigned group;
        char32_t character;
        std::optional<std::uint32_t> keysym;
    };
    const Case cases[] = {
        {"us", 0, U'a', XKB_KEY_a},
        {"us", 0, U'A', XKB_KEY_A},
        {"us", 0, U'\u00e9', std::nullopt},
        {"us", 0, U'\n', XKB_KEY_Return},
        {"us", 0, U'\t', XKB_KEY_Tab},
        {"fr", 0, U'\u00e9', XKB_KEY_eacute},
        {"de", 0, U'\u20ac', XKB_KEY_EuroSign},  // AltGr+E
        {"de", 0, U'\u00df', XKB_KEY_ssharp},
        {"us,ru", 0, U'\u0444', std::nullopt},
        {"us,ru", 1, U'\u0444', XKB_KEY_Cyrillic_ef},
        {"us,ru", 3, U'\u0444', XKB_KEY_Cyrillic_ef},  // past the last group: wraps, as XKB does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " group " + std::to_string(c.group) + " U+" +
                     std::to_string(static_cast<unsigned>(c.character)));
        const auto layout = XkbTypingLayout::fromNames(c.layout);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->withGroup(c.group)->keysymFor(c.character), c.keysym);
    }
}

TEST(XkbTypingLayout, AKeymapThatDoesNotCompileGivesNoLayout) {
    EXPECT_FALSE(XkbTypingLayout::fromKeymapText("xkb_keymap { this is not a keymap"));
    EXPECT_FALSE(XkbTypingLayout::fromKeymapText(""));
}

}  // namespace
}  // namespace ravu::platform
