#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "companion/server/CoalescedFileWriter.h"
#include "core/support/SerialQueue.h"
#include "testing/ManualInputClock.h"
#include "testing/companion/server/TestClient.h"

// The writer over a recording write on a real disk thread, its interval on a manual clock.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

struct WriterFixture {
    WriterFixture() {
        writer = std::make_unique<CoalescedFileWriter>(
            disk, clock, 300ms,
            [this](const std::string& text) {
                const std::lock_guard lock(mutex);
                writes.push_back(text);
                return failWith;
            },
            [this](std::error_code result) { results.push_back(result); });
    }
    std::vector<std::string> written() {
        const std::lock_guard lock(mutex);
        return writes;
    }
    void failWrites(std::error_code error) {
        const std::lock_guard lock(mutex);
        failWith = error;
    }
    testing::ManualInputClock clock;
    SerialQueue disk{"test-disk"};
    std::mutex mutex;
    std::vector<std::string> writes;
    std::error_code failWith;
    std::vector<std::error_code> results;
    std::unique_ptr<CoalescedFileWriter> writer;
};

TEST(CoalescedFileWriter, TheFirstSaveIsWrittenAtOnceAndAStormCostsOneWritePerInterval) {
    WriterFixture f;
    f.writer->save("1");
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 1; }));
    for (const char* text : {"2", "3", "4"}) f.writer->save(text);
    testing::spinFor(50ms);
    EXPECT_EQ(f.written(), std::vector<std::string>{"1"}) << "within the interval: waits";
    f.clock.advance(299ms);
    EXPECT_EQ(f.written().size(), 1u);
    f.clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 2; }));
    EXPECT_EQ(f.written(), (std::vector<std::string>{"1", "4"})) << "only the latest";
    EXPECT_TRUE(f.writer->isIdle());

    f.clock.advance(10s);
    f.writer->save("5");
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 3; })) << "after a quiet interval: at once";
    EXPECT_EQ(f.written().back(), "5");
}

TEST(CoalescedFileWriter, WhatTheFileHoldsAlreadyIsNotWrittenAgain) {
    WriterFixture f;
    f.writer->assumeOnDisk("stored");
    f.writer->save("stored");
    testing::spinFor(50ms);
    EXPECT_TRUE(f.written().empty());
    EXPECT_TRUE(f.writer->isIdle());

    f.writer->save("new");
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 1; }));
    f.writer->save("new");
    f.clock.advance(1s);
    f.writer->flush();
    EXPECT_EQ(f.written(), std::vector<std::string>{"new"});
}

// Back to the old text while the new one is being written: the old one is written after it.
TEST(CoalescedFileWriter, ATextSavedWhileAnotherIsWrittenLandsAfterIt) {
    WriterFixture f;
    f.writer->assumeOnDisk("A");
    std::mutex gate;
    std::unique_lock held(gate);
    f.disk.post([&] { const std::lock_guard wait(gate); });  // the disk is busy until released
    f.writer->save("B");
    f.writer->save("A");
    held.unlock();
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 1; }));
    f.clock.advance(300ms);
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 2; }));
    EXPECT_EQ(f.written(), (std::vector<std::string>{"B", "A"}));
}

TEST(CoalescedFileWriter, AFailedWriteIsToldAndWaitsForTheNextSaveOrTheFlush) {
    WriterFixture f;
    f.failWrites(std::make_error_code(std::errc::no_space_on_device));
    f.writer->save("1");
    ASSERT_TRUE(spinUntil([&] { return f.results.size() == 1; }));
    EXPECT_EQ(f.results[0], std::errc::no_space_on_device);
    f.clock.advance(10s);
    testing::spinFor(50ms);
    EXPECT_EQ(f.written().size(), 1u) << "not tried again in a loop";
    EXPECT_FALSE(f.writer->isIdle());

    f.failWrites({});
    f.writer->flush();
    EXPECT_EQ(f.written(), (std::vector<std::string>{"1", "1"}));
    ASSERT_EQ(f.results.size(), 2u);
    EXPECT_FALSE(f.results[1]);
    EXPECT_TRUE(f.writer->isIdle());
}

// stop() and the exit write what waits, or what is being written, before they go on.
TEST(CoalescedFileWriter, FlushAndDestructionWriteWhatWaitsBeforeReturning) {
    WriterFixture f;
    f.writer->save("1");
    f.writer->save("2");  // waits for the interval
    f.writer->flush();
    EXPECT_EQ(f.written().back(), "2");
    EXPECT_TRUE(f.writer->isIdle());

    f.clock.advance(1s);
    f.writer->save("3");  // handed to the disk thread at once
    f.writer.reset();
    EXPECT_EQ(f.written().back(), "3");
}

}  // namespace
}  // namespace ravu
