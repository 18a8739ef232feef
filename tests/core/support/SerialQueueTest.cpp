/*
 * Checks the two queues that pass work between threads. SerialQueue runs posted tasks one after
 * another on a single worker thread, and BoundedQueue hands over values in order and makes the
 * producer wait while it is full. The tests start real threads and join them, or stop the queue,
 * before they read shared results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/support/BoundedQueue.h"
#include "core/support/SerialQueue.h"

namespace ravu {
namespace {

TEST(SerialQueue, RunsTasksInOrderOnItsOwnThread) {
    std::vector<int> order;
    std::thread::id worker;
    {
        SerialQueue queue("test.serial");
        for (int i = 0; i < 50; ++i) {
            queue.post([&, i] {
                // The first task records the worker's id for the others to compare with. Neither
                // worker nor order needs a lock, because only this thread touches them until the
                // queue is destroyed.
                if (i == 0) worker = std::this_thread::get_id();
                EXPECT_EQ(std::this_thread::get_id(), worker);
                order.push_back(i);
            });
        }
    }  // destruction runs what is queued
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, RunAndWaitWaitsForEarlierTasksAndWorksFromInsideATask) {
    SerialQueue queue("test.serial");
    std::promise<void> release;
    std::atomic<int> step{0};
    queue.post([&] {
        release.get_future().wait();
        step = 1;
    });
    std::thread releaser([&] { release.set_value(); });
    queue.runAndWait([&] {
        EXPECT_EQ(step.load(), 1);
        queue.runAndWait([&] { step = 2; });  // nested: runs at once instead of waiting on itself
    });
    releaser.join();
    EXPECT_EQ(step.load(), 2);
}

TEST(SerialQueue, AFailingTaskLeavesTheNextOnesAndStopDropsLatePosts) {
    std::vector<int> ran;
    SerialQueue queue("test.serial");
    queue.post([] { throw std::runtime_error("task failed"); });
    queue.post([&] { ran.push_back(1); });
    queue.stop();
    queue.post([&] { ran.push_back(2); });  // after stop: dropped, never run
    // Reading ran without a lock relies on stop() returning only after the queued tasks have run.
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(BoundedQueue, ProducerWaitsWhileFull) {
    BoundedQueue<int> queue(2);
    ASSERT_TRUE(queue.push(1));
    ASSERT_TRUE(queue.push(2));
    std::atomic<bool> thirdIn{false};
    std::thread producer([&] {
        EXPECT_TRUE(queue.push(3));
        thirdIn = true;
    });
    EXPECT_EQ(queue.pop(), 1);  // makes room; the producer may now go on
    producer.join();
    EXPECT_TRUE(thirdIn.load());
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 3);
}

TEST(BoundedQueue, CloseWakesBothSidesAndDropsWhatIsQueued) {
    BoundedQueue<int> full(1);
    ASSERT_TRUE(full.push(1));
    // The outcome does not depend on timing: whether close() comes before or during the wait, push
    // gives false and pop gives nullopt.
    std::thread producer([&] { EXPECT_FALSE(full.push(2)); });
    BoundedQueue<int> empty(1);
    std::thread consumer([&] { EXPECT_EQ(empty.pop(), std::nullopt); });
    full.close();
    empty.close();
    producer.join();
    consumer.join();
    // The 1 pushed before close() is gone, so pop does not drain what was left.
    EXPECT_EQ(full.pop(), std::nullopt);
    EXPECT_FALSE(full.push(3));
}

}  // namespace
}  // namespace ravu
