#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "companion/network/ByteQueue.h"

namespace ravu {
namespace {

// Random appends, in-place fills and takes of every size against a plain deque: the ring wraps,
// grows while wrapped and empties many times over, and always gives back the bytes in order.
TEST(ByteQueue, KeepsOrderThroughWrapsAndGrowth) {
    std::mt19937 random(5);
    ByteQueue queue;
    std::deque<std::uint8_t> model;
    std::uint8_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 9000)(random);
        switch (random() % 3) {
            case 0: {
                Bytes bytes(count);
                for (auto& byte : bytes) model.push_back(byte = next++);
                queue.append(bytes.data(), bytes.size());
                break;
            }
            case 1: {
                const std::span<std::uint8_t> space = queue.spaceAtBack(count);
                ASSERT_GE(space.size(), 1u);
                ASSERT_LE(space.size(), std::max<std::size_t>(count, 1));
                const std::size_t used = space.size() / 2;
                for (std::size_t i = 0; i < used; ++i) model.push_back(space[i] = next++);
                queue.commitBack(used);
                break;
            }
            default: {
                const std::size_t taken = std::min(count, model.size());
                const Bytes bytes = queue.take(taken);
                ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), model.begin()));
                model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(taken));
            }
        }
        ASSERT_EQ(queue.size(), model.size());
    }
    const Bytes rest = queue.take(queue.size());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), model.begin(), model.end()));
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace ravu
