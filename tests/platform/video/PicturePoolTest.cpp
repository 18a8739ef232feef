#include <gtest/gtest.h>

#include <thread>

#include "platform/video/PicturePool.h"

namespace ravu::platform {
namespace {

TEST(PicturePool, HandsOutAtMostItsDepthAndTakesPicturesBackFromAnyThread) {
    PicturePool pool(64, 32, 3);
    auto a = pool.acquire();
    auto b = pool.acquire();
    auto c = pool.acquire();
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(pool.acquire());
    Nv12Picture* returned = b.get();
    std::thread([held = std::move(b)]() mutable { held.reset(); }).join();
    auto again = pool.acquire();
    EXPECT_EQ(again.get(), returned);  // the same memory, not a new picture
    EXPECT_EQ(again->width(), 64);
    EXPECT_GE(again->lumaStride(), 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again->luma()) % 64, 0u);
}

TEST(PicturePool, PicturesOutliveTheirPool) {
    std::shared_ptr<Nv12Picture> kept;
    {
        PicturePool pool(16, 16, 1);
        kept = pool.acquire();
    }
    kept->luma()[0] = 1;  // still valid; it is freed when let go
    kept.reset();
}

TEST(Nv12Picture, RefusesOddOrEmptySides) {
    EXPECT_THROW(Nv12Picture(15, 16), std::invalid_argument);
    EXPECT_THROW(Nv12Picture(16, 0), std::invalid_argument);
    EXPECT_THROW(Nv12Picture(-2, 16), std::invalid_argument);
}

}  // namespace
}  // namespace ravu::platform
