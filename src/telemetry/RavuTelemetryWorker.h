#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/support/SerialQueue.h"
#include "telemetry/HttpPost.h"
#include "telemetry/QueuedPostHogEvent.h"
#include "telemetry/RavuDiagnosticEntry.h"
#include "telemetry/TelemetryClock.h"
#include "telemetry/TelemetryDeadlineTimer.h"
#include "telemetry/TelemetryEventRecord.h"
#include "telemetry/TelemetryJobInbox.h"
#include "telemetry/TelemetryQueueSignal.h"

namespace ravu {

// "RavuTelemetry" in the user's cache folder, else in a private per-user folder.
std::optional<std::filesystem::path> defaultTelemetryCacheDirectory();

struct TelemetryWorkerOptions {
    // Absent: nothing is read or written.
    std::optional<std::filesystem::path> cacheDirectory = defaultTelemetryCacheDirectory();
    TelemetryClock* clock = &systemTelemetryClock();
    std::chrono::milliseconds uploadTimeout{12000};
    // The files are written at most this often (and once more at shutdown); zero writes them
    // after every change.
    std::chrono::milliseconds fileWriteInterval{250};
};

// Owns the telemetry state of the process: the diagnostics ring, the analytics queue, both
// persisted, and their upload. Every operation is a job on the worker's own thread, run one at a
// time in submission order; callers never wait. At most kMaxPendingEvents events wait for the
// worker: beyond that the oldest waiting ones are dropped, and a ring entry counts them. The files
// are rewritten at most every fileWriteInterval, whatever the number of changes. The upload runs
// on a thread of its own and its answer returns as a job, so recording goes on while it is in
// flight.
class RavuTelemetryWorker {
public:
    static constexpr std::size_t kMaxRingEntries = 200;
    static constexpr std::size_t kMaxQueueEntries = 250;
    static constexpr std::size_t kBatchSize = 50;
    static constexpr std::size_t kFlushThreshold = 10;
    static constexpr std::chrono::seconds kFlushInterval{15};
    static constexpr std::size_t kDetailLimit = 240;
    // More could not all be kept anyway: the queue holds this many.
    static constexpr std::size_t kMaxPendingEvents = kMaxQueueEntries;

    using Options = TelemetryWorkerOptions;

    // Loads the queue file, then the ring file.
    explicit RavuTelemetryWorker(Options options = {});
    // Runs the jobs already submitted, aborts an upload in flight, writes what changed and returns
    // promptly.
    ~RavuTelemetryWorker();

    RavuTelemetryWorker(const RavuTelemetryWorker&) = delete;
    RavuTelemetryWorker& operator=(const RavuTelemetryWorker&) = delete;

    void applyConfiguration(std::string apiKey, std::string host, std::string appVersion, std::string buildNumber,
                            std::string platform);
    void enqueue(TelemetryEventRecord record);
    // Uploads at most one batch; does nothing while an upload is in flight.
    void flush();
    // Empties the analytics queue and its file and aborts an upload in flight; the ring stays.
    void clearQueue();
    // The last max(1, limit) ring entries, oldest first, handed to `reply` on the worker thread.
    void recentEntries(int limit, std::function<void(std::vector<RavuDiagnosticEntry>)> reply);

    // Runs `job` on the worker thread after every job submitted before it.
    void submit(std::function<void()> job);
    // Calls `done` on the worker thread once every job submitted before has run, with the jobs
    // those submitted in turn, and no upload is in flight.
    void afterPendingWork(std::function<void()> done);

private:
    struct QueuedEvent {
        std::uint64_t identity;  // in memory only: says which events an upload sent
        QueuedPostHogEvent event;
    };

    void push(TelemetryJobInbox::Job job);
    void drain();

    // Job bodies; they run on the worker thread only.
    void configure(std::string apiKey, std::string host, std::string appVersion, std::string buildNumber,
                   std::string platform);
    void record(TelemetryEventRecord record);
    void recordDroppedEvents(std::uint64_t count);
    RavuTelemetryProperties analyticsProperties(const TelemetryEventRecord& record) const;
    void requestFlush();
    void startFlush(std::function<void()> done);
    bool startUpload();
    void finishUpload(const std::vector<std::uint64_t>& sent, std::optional<long> status);
    void emptyQueue();
    void callWhenSettled(std::function<void()> done);
    void startPeriodicFlushIfNeeded();
    void periodicFlushLoop(std::stop_token stop, std::chrono::steady_clock::time_point due);
    void noteQueueChanged();
    void writeDueFiles();
    void writeChangedFiles();
    void persistQueue() const;
    void persistRingBuffer() const;
    void load();

    const Options m_options;

    // Worker-thread state.
    std::string m_apiKey;
    std::string m_hostURL;
    std::string m_appVersion = "1.0.0";
    std::string m_buildNumber = "1";
    std::string m_platform = "Linux";
    std::deque<QueuedEvent> m_queue;
    std::deque<RavuDiagnosticEntry> m_ringBuffer;
    std::uint64_t m_nextIdentity = 1;
    bool m_isFlushing = false;
    bool m_flushRequested = false;  // a flush started by an event waits among the jobs
    std::unique_ptr<HttpPost> m_upload;
    std::vector<std::function<void()>> m_uploadWaiters;  // called when the upload in flight ends
    bool m_ringChanged = false;                          // since its file was last written
    bool m_queueChanged = false;                         // since its file was last written
    std::chrono::steady_clock::time_point m_nextWriteAllowed{};

    std::atomic<bool> m_shuttingDown{false};
    TelemetryJobInbox m_inbox{kMaxPendingEvents};
    TelemetryQueueSignal m_queueSignal;  // whether the periodic flush has anything to send
    std::jthread m_flushTask;            // the periodic flush; started once, by the first configuration
    SerialQueue m_executor;              // its thread starts after the state above exists
    // Wakes the worker when a deferred write is due. Destroyed first: it submits to the executor.
    TelemetryDeadlineTimer m_writeTimer;
};

}  // namespace ravu
