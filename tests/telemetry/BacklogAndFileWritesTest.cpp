#include <pthread.h>

#include <thread>

#include "WorkerFixture.h"

namespace ravu::testing {
namespace {

using Level = RavuDiagnosticEntry::Level;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Holds the worker's thread inside one job until released, so that a backlog can pile up.
class WorkerBlock {
public:
    // The job waits on its own copy of the future: it may run after this block is gone.
    explicit WorkerBlock(RavuTelemetryWorker& worker) {
        worker.submit([released = m_release.get_future().share()] { released.wait(); });
    }
    ~WorkerBlock() { release(); }
    void release() {
        if (!m_released) m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// Makes every thread started while it lives fail to start, as on a system out of threads or
// memory: the default stack it asks for cannot be mapped.
class ThreadStartsFail {
public:
    ThreadStartsFail() {
        ::pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        ::pthread_attr_init(&huge);
        ::pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
        ::pthread_setattr_default_np(&huge);
        ::pthread_attr_destroy(&huge);
    }
    ~ThreadStartsFail() {
        ::pthread_setattr_default_np(&m_saved);
        ::pthread_attr_destroy(&m_saved);
    }

private:
    pthread_attr_t m_saved;
};

TEST_F(WorkerTest, APendingBacklogKeepsItsNewestEventsAndCountsTheOthers) {
    start();
    {
        WorkerBlock block(*worker);
        for (int i = 0; i < 1000; ++i) record("e" + std::to_string(i));
    }
    settle();
    const auto ring = recent(1000);
    ASSERT_EQ(ring.size(), RavuTelemetryWorker::kMaxRingEntries);
    const std::size_t pending = RavuTelemetryWorker::kMaxPendingEvents;
    EXPECT_EQ(ring[ring.size() - 2].event, "e999");
    EXPECT_EQ(ring.front().event, "e" + std::to_string(1000 - ring.size() + 1));
    const auto& note = ring.back();
    EXPECT_EQ(note.event, "telemetry_events_dropped");
    EXPECT_EQ(note.domain, "telemetry");
    EXPECT_EQ(note.level, Level::warning);
    EXPECT_EQ(note.detail, std::to_string(1000 - pending) + " events dropped while recording fell behind");
    EXPECT_EQ(eventNames(ringFile()), [&] {
        std::vector<std::string> names;
        for (const auto& entry : ring) names.push_back(entry.event);
        return names;
    }());

    // A backlog within the bound loses nothing and says nothing.
    {
        WorkerBlock block(*worker);
        for (std::size_t i = 0; i < pending; ++i) record("f" + std::to_string(i));
    }
    settle();
    const auto later = recent(static_cast<int>(pending));
    EXPECT_EQ(later.back().event, "f" + std::to_string(pending - 1));
    EXPECT_EQ(later.front().event, "f" + std::to_string(pending - later.size()));
}

// Waits (for real, bounded) until a file shows what `done` looks for: a write made on the
// worker's own thread.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST_F(WorkerTest, FilesAreWrittenAtMostEveryIntervalAndOnceMoreAtShutdown) {
    start(10s, 250ms);
    configure(server.url());  // fewer than ten info events start no upload
    record("a");
    settle();
    EXPECT_EQ(eventNames(ringFile()), Names{"a"});
    EXPECT_EQ(eventNames(queueFile()), Names{"a"});

    record("b");
    record("c");
    settle();
    clock.advance(249ms);
    settle();
    EXPECT_EQ(eventNames(ringFile()), Names{"a"}) << "written less than 250 ms after the last write";
    EXPECT_EQ(eventNames(queueFile()), Names{"a"});

    clock.advance(1ms);  // nobody asks: the worker writes when the interval is over
    EXPECT_TRUE(eventually([&] { return eventNames(ringFile()) == Names{"a", "b", "c"}; }));
    EXPECT_TRUE(eventually([&] { return eventNames(queueFile()) == Names{"a", "b", "c"}; }));

    record("d");
    settle();
    EXPECT_EQ(eventNames(ringFile()), (Names{"a", "b", "c"}));
    worker.reset();
    EXPECT_EQ(eventNames(ringFile()), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(eventNames(queueFile()), (Names{"a", "b", "c", "d"}));
}

// Starting an upload can fail (here no thread can be started for it); that must not leave the
// worker believing an upload is in flight, which would stop every later one.
TEST_F(WorkerTest, AnUploadThatCannotStartStopsNoLaterUpload) {
    start();
    configure(server.url());
    record("before");
    settle();
    {
        const ThreadStartsFail noThreads;
        record("first", Level::error, "x");
        recent(1);
        recent(1);  // submitted after the flush that the error event started
    }
    settle();
    EXPECT_EQ(server.requestCount(), 0u);
    record("second", Level::error, "y");
    EXPECT_EQ(eventNames(JsonValue::parse(server.waitForRequest(0).body)["batch"]),
              (std::vector<std::string>{"before", "first", "second"}));
    settle();
    EXPECT_TRUE(queueFile().empty());
}

}  // namespace
}  // namespace ravu::testing
