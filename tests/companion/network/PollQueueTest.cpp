/*
 * Runs PollQueue through its posted tasks, timers and readable watch, with the test thread waiting
 * on mailboxes that the callbacks fill. The callbacks hold those mailboxes and counters by shared
 * pointer, so the results stay valid whichever side finishes first. An empty runAndWait() serves
 * as a barrier before a final check or before descriptors are closed.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "companion/network/PollQueue.h"
#include "testing/companion/network/ChannelTestSupport.h"

namespace ravu::test {
namespace {

TEST(PollQueue, TimersFireInDeadlineOrderAndCancelledOnesNever) {
    PollQueue queue("test.timers");
    auto fired = std::make_shared<Mailbox<int>>();
    queue.postAfter(60ms, [fired] { fired->push(3); });
    const auto cancelled = queue.postAfter(20ms, [fired] { fired->push(99); });
    queue.postAfter(10ms, [fired] { fired->push(1); });
    queue.postAfter(40ms, [fired] { fired->push(2); });
    queue.cancelTimer(cancelled);
    queue.cancelTimer(cancelled);  // twice is harmless
    EXPECT_EQ(fired->next(), 1);
    EXPECT_EQ(fired->next(), 2);
    EXPECT_EQ(fired->next(), 3);
    // The cancelled timer was due at 20ms, before the 60ms one just seen, so its 99 would be in
    // the mailbox by now.
    queue.runAndWait([] {});
    EXPECT_EQ(fired->size(), 0u);
}

TEST(PollQueue, DestructionRunsPostedTasksAndDropsTimers) {
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        PollQueue queue("test.drain");
        // Adding 100 tells a timer run at destruction apart from the tasks: 110 instead of 10.
        queue.postAfter(1h, [ran] { *ran += 100; });
        for (int i = 0; i < 10; ++i) queue.post([ran] { ++*ran; });
    }
    EXPECT_EQ(*ran, 10);
}

// The task may destroy the queue while post() is still returning, so post() must not touch the
// queue once the task can run. That window is short: many rounds give it a chance to show.
TEST(PollQueue, MayBeDestroyedFromOneOfItsOwnTasks) {
    for (int round = 0; round < 1000; ++round) {
        // The outer shared pointer keeps the holder alive inside the task while the task resets
        // the queue in it.
        auto queue = std::make_shared<std::unique_ptr<PollQueue>>(std::make_unique<PollQueue>("test.self"));
        auto done = std::make_shared<Mailbox<bool>>();
        (*queue)->post([queue, done] {
            queue->reset();
            done->push(true);
        });
        ASSERT_EQ(done->next(), true) << "round " << round;
    }
}

TEST(PollQueue, WatchRunsWhileReadableAndNotWhilePaused) {
    const ConnectedPair pair = unixSocketPair();
    PollQueue queue("test.watch");
    auto reads = std::make_shared<Mailbox<std::uint8_t>>();
    queue.watchReadable(pair.channelSide, [fd = pair.channelSide, reads] {
        std::uint8_t byte = 0;
        if (::read(fd, &byte, 1) == 1) reads->push(byte);
    });
    writeAllTo(pair.peer, {1});
    EXPECT_EQ(reads->next(), 1);
    queue.setWatchPaused(true);
    writeAllTo(pair.peer, {2});
    EXPECT_FALSE(reads->next(100ms).has_value()) << "a paused watch was polled";
    queue.setWatchPaused(false);
    // The byte written during the pause stayed in the socket, so resuming the watch is enough to
    // deliver it.
    EXPECT_EQ(reads->next(), 2);
    queue.stopWatching();
    queue.runAndWait([] {});
    ::close(pair.channelSide);
    ::close(pair.peer);
}

}  // namespace
}  // namespace ravu::test
