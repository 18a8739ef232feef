#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <vector>

#include "core/support/SystemRandom.h"

namespace ravu {
namespace {

using Nonce = std::array<std::uint8_t, 12>;

Nonce pooledNonce() {
    Nonce nonce{};
    fillPooledRandom(nonce);
    return nonce;
}

// Enough draws to empty the pool several times over, on two threads: no value comes twice.
TEST(PooledRandom, HandsEachDrawOutOnce) {
    constexpr int kDraws = 2000;
    std::vector<Nonce> first(kDraws);
    std::vector<Nonce> second(kDraws);
    std::thread other([&second] { std::generate(second.begin(), second.end(), pooledNonce); });
    std::generate(first.begin(), first.end(), pooledNonce);
    other.join();
    std::set<Nonce> distinct(first.begin(), first.end());
    distinct.insert(second.begin(), second.end());
    EXPECT_EQ(distinct.size(), 2u * kDraws);
    EXPECT_EQ(distinct.count(Nonce{}), 0u);

    std::vector<std::uint8_t> large(4096);  // larger than the pool holds: straight from the kernel
    fillPooledRandom(large);
    EXPECT_NE(std::count(large.begin(), large.end(), 0), 4096);
}

// A child starts from its parent's memory: it must not hand out the nonces the parent hands out
// next, nor any the parent already handed out.
TEST(PooledRandom, AForkedChildDrawsOtherBytesThanItsParent) {
    const Nonce before = pooledNonce();  // the parent's pool now holds unread bytes
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::array<Nonce, 4> drawn;
        std::generate(drawn.begin(), drawn.end(), pooledNonce);
        const bool written = ::write(pipeEnds[1], drawn.data(), sizeof drawn) == sizeof drawn;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::array<Nonce, 4> childDrawn{};
    const ssize_t got = ::read(pipeEnds[0], childDrawn.data(), sizeof childDrawn);
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof childDrawn));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<Nonce> parentDrawn{before};
    for (int i = 0; i < 4; ++i) parentDrawn.insert(pooledNonce());
    for (const Nonce& nonce : childDrawn) EXPECT_EQ(parentDrawn.count(nonce), 0u);
}

}  // namespace
}  // namespace ravu
