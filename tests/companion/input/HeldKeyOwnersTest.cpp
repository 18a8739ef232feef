#include <gtest/gtest.h>

#include "companion/input/HeldKeyOwners.h"

namespace ravu {
namespace {

TEST(HeldKeyOwners, AKeyIsDownWhileItHasAnOwner) {
    HeldKeyOwners held;
    EXPECT_TRUE(held.press("a", "A")) << "goes down";
    EXPECT_FALSE(held.press("a", "B")) << "already down";
    EXPECT_FALSE(held.press("a", "B")) << "an owner counts once";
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
    held.press("a", "A");
    held.press("a", "B");
    EXPECT_TRUE(held.forget("a"));
    EXPECT_FALSE(held.isHeld("a"));
    EXPECT_FALSE(held.release("a", "B"));
    EXPECT_FALSE(held.forget("a"));
    EXPECT_TRUE(held.press("a", "B")) << "pressed anew, it goes down again";
}

TEST(HeldKeyOwners, ListsKeysInNameOrderAndModifiersPerKey) {
    HeldKeyOwners held;
    held.press("z", "A");
    held.press("right_command", "B");
    held.press("shift", "A");
    held.press("command", "A");
    held.press("a", "B");
    EXPECT_EQ(held.keys(), (std::vector<std::string>{"a", "command", "right_command", "shift", "z"}));
    EXPECT_EQ(held.keysHeldBy("A"), (std::vector<std::string>{"command", "shift", "z"}));
    EXPECT_TRUE(held.keysHeldBy("C").empty());
    // Both sides of Command give it twice; ordinary keys give nothing.
    EXPECT_EQ(held.modifiers(),
              (std::vector<KeyModifier>{KeyModifier::command, KeyModifier::command, KeyModifier::shift}));
}

}  // namespace
}  // namespace ravu
