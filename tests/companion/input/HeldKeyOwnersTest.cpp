#include <gtest/gtest.h>

#include "companion/input/HeldKeyOwners.h"

namespace ravu {
namespace {

MacKey key(std::string_view name) { return *KeyCodeMap::key(name); }

std::vector<std::string> names(const std::vector<MacKey>& keys) {
    std::vector<std::string> found;
    for (const MacKey& held : keys) found.push_back(held.name);
    return found;
}

TEST(HeldKeyOwners, AKeyIsDownWhileItHasAnOwner) {
    HeldKeyOwners held;
    EXPECT_TRUE(held.press(key("a"), "A")) << "goes down";
    EXPECT_FALSE(held.press(key("a"), "B")) << "already down";
    EXPECT_FALSE(held.press(key("a"), "B")) << "an owner counts once";
    EXPECT_FALSE(held.release("a", "A"));
    EXPECT_FALSE(held.release("a", "A")) << "A no longer holds it";
    EXPECT_FALSE(held.release("a", "C")) << "C never did";
    EXPECT_TRUE(held.isHeldBy("a", "B"));
    EXPECT_FALSE(held.isHeldBy("a", "A"));
    EXPECT_TRUE(held.release("a", "B")) << "the last owner lets it go";
    EXPECT_FALSE(held.isHeld("a"));
    EXPECT_TRUE(held.empty());
    EXPECT_FALSE(held.release("a", "B"));
}

TEST(HeldKeyOwners, ForgettingAKeyDropsAllItsOwners) {
    HeldKeyOwners held;
    held.press(key("a"), "A");
    held.press(key("a"), "B");
    EXPECT_TRUE(held.forget("a"));
    EXPECT_FALSE(held.isHeld("a"));
    EXPECT_FALSE(held.release("a", "B"));
    EXPECT_FALSE(held.forget("a"));
    EXPECT_TRUE(held.press(key("a"), "B")) << "pressed anew, it goes down again";
}

TEST(HeldKeyOwners, ListsKeysInNameOrderAndModifiersPerKey) {
    HeldKeyOwners held;
    held.press(key("z"), "A");
    held.press(key("right_command"), "B");
    held.press(key("shift"), "A");
    held.press(key("command"), "A");
    held.press(key("a"), "B");
    EXPECT_EQ(names(held.keys()), (std::vector<std::string>{"a", "command", "right_command", "shift", "z"}));
    EXPECT_EQ(held.keysHeldBy("A"), (std::vector<MacKey>{key("command"), key("shift"), key("z")}));
    EXPECT_TRUE(held.keysHeldBy("C").empty());
    // Both sides of Command give it twice; ordinary keys give nothing.
    EXPECT_EQ(held.modifiers(),
              (std::vector<KeyModifier>{KeyModifier::command, KeyModifier::command, KeyModifier::shift}));
}

}  // namespace
}  // namespace ravu
