#include <gtest/gtest.h>

#include "platform/portal/PortalDisplays.h"

namespace ravu::platform {
namespace {

using Displays = std::vector<PortalDisplay>;

const Rect kLeft{0, 0, 1280, 800};
const Rect kRight{1280, 0, 1024, 768};

// The desktop may list its streams in any order (GNOME answered two monitors right one first):
// streams are matched to screens by place and size, never by order.
TEST(PortalDisplays, StreamsTakeTheOrderOfTheScreensTheyShow) {
    struct Case {
        const char* name;
        std::vector<PortalStream> streams;
        std::vector<Rect> screens;
        Displays displays;
    };
    const Case cases[] = {
        {"GNOME: positions, answered right first",
         {{43, Point{1280, 0}, 1024, 768}, {41, Point{0, 0}, 1280, 800}},
         {kLeft, kRight},
         {{kLeft, 41}, {kRight, 43}}},
        {"primary on the right",
         {{41, Point{0, 0}, 1280, 800}, {43, Point{1280, 0}, 1024, 768}},
         {kRight, kLeft},
         {{kRight, 43}, {kLeft, 41}}},
        {"KDE: sizes only, placed where the screen of that size is",
         {{43, std::nullopt, 1024, 768}, {41, std::nullopt, 1280, 800}},
         {kLeft, kRight},
         {{kLeft, 41}, {kRight, 43}}},
        {"no screens to go by (Qt offscreen): by position",
         {{43, Point{1280, 0}, 1024, 768}, {41, Point{0, 0}, 1280, 800}},
         {{0, 0, 800, 600}},
         {{kLeft, 41}, {kRight, 43}}},
        {"neither screens nor positions: side by side in the answer's order",
         {{41, std::nullopt, 1280, 800}, {43, std::nullopt, 1024, 768}},
         {},
         {{kLeft, 41}, {{1280, 0, 1024, 768}, 43}}},
        {"two streams of one size: each screen once",
         {{50, std::nullopt, 1280, 800}, {51, std::nullopt, 1280, 800}},
         {kLeft, {1280, 0, 1280, 800}},
         {{kLeft, 50}, {{1280, 0, 1280, 800}, 51}}},
        {"no session yet: the screens, without streams", {}, {kLeft, kRight}, {{kLeft, 0}, {kRight, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portalDisplays(c.streams, c.screens), c.displays);
    }
}

TEST(PortalDisplays, APointIsOnTheDisplayUnderItOrTheNearestOne) {
    const Displays displays{{kLeft, 41}, {kRight, 43}, {{0, 800, 640, 480}, 0}};
    EXPECT_EQ(displayShowing(displays, {10, 10})->node, 41u);
    EXPECT_EQ(displayShowing(displays, {1280, 10})->node, 43u);  // the right edge is the neighbour's
    EXPECT_EQ(displayShowing(displays, {3000, 100})->node, 43u);
    EXPECT_EQ(displayShowing(displays, {100, 900})->node, 41u);  // a display without a stream does not count
    EXPECT_FALSE(displayShowing({{kLeft, 0}}, {10, 10}));
}

}  // namespace
}  // namespace ravu::platform
