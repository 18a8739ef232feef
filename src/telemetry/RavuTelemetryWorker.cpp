#include "telemetry/RavuTelemetryWorker.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"
#include "core/support/XdgFolders.h"
#include "telemetry/RavuTelemetryDefaults.h"
#include "transfer/CurlTransfer.h"

namespace ravu {
namespace {

constexpr const char* kQueueFile = "posthog_queue.json";
constexpr const char* kRingFile = "diagnostics_ring.json";
constexpr const char* kLibraryIdentifier = "ravu-telemetry-cpp";

// Compact JSON as the files and uploads use it. Text that is not UTF-8 is written with
// replacement characters rather than failing the whole file.
std::string dumpCompact(const JsonValue& value) {
    return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

template <class T>
std::deque<T> loadList(const std::optional<std::filesystem::path>& folder, const char* name, std::size_t capacity) {
    if (!folder) return {};
    removeStaleTemporaryFiles(*folder / name, std::filesystem::file_time_type::clock::now() - kTemporaryFileGrace);
    const auto text = readWholeFile(*folder / name);
    if (!text) return {};
    std::vector<T> decoded;
    try {
        decoded = decodeJsonText<std::vector<T>>(*text);
    } catch (const DecodingError&) {
        return {};
    }
    const std::size_t skipped = decoded.size() > capacity ? decoded.size() - capacity : 0;
    return std::deque<T>(std::make_move_iterator(decoded.begin() + static_cast<std::ptrdiff_t>(skipped)),
                         std::make_move_iterator(decoded.end()));
}

void writeList(const std::optional<std::filesystem::path>& folder, const char* name, const JsonValue& list) {
    if (!folder) return;
    // Errors are ignored: memory stays as it is and the file keeps its previous content. These are
    // caches rewritten at every event; a file lost to a power cut loads as an empty list.
    createFolders(*folder, 0700);
    writeFileAtomically(*folder / name, dumpCompact(list), 0600, Durability::cacheOnly);
}

// Lets the periodic loop wait for the flush it started, or for its own stop; tells when it ended.
struct CompletionSignal {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::optional<std::chrono::steady_clock::time_point> endedAt;

    void notify(std::chrono::steady_clock::time_point now) {
        {
            std::lock_guard lock(mutex);
            endedAt = now;
        }
        changed.notify_all();
    }
    std::optional<std::chrono::steady_clock::time_point> wait(std::stop_token stop) {
        std::unique_lock lock(mutex);
        if (!changed.wait(lock, stop, [this] { return endedAt.has_value(); })) return std::nullopt;
        return endedAt;
    }
};

// The first beat at or after `now` of a beat that was due at `due`.
std::chrono::steady_clock::time_point nextBeat(std::chrono::steady_clock::time_point due,
                                               std::chrono::steady_clock::time_point now) {
    if (due >= now) return due;
    const auto interval = RavuTelemetryWorker::kFlushInterval;
    const auto missed = (now - due + interval - std::chrono::steady_clock::duration(1)) / interval;
    return due + missed * interval;
}

}  // namespace

std::optional<std::filesystem::path> defaultTelemetryCacheDirectory() {
    if (auto cache = cacheHome()) return *cache / "RavuTelemetry";
    if (auto fallback = privateFallbackFolder()) return *fallback / "RavuTelemetry";
    return std::nullopt;
}

RavuTelemetryWorker::RavuTelemetryWorker(Options options)
    : m_options(std::move(options)),
      m_hostURL(RavuTelemetryDefaults::postHogHost()),
      m_executor("ravu-telemetry"),
      m_writeTimer(*m_options.clock, [this] { submit([] {}); }) {  // each job ends by writing what is due
    // Loaded on the worker thread, so later jobs find the lists in place.
    submit([this] { load(); });
}

RavuTelemetryWorker::~RavuTelemetryWorker() {
    m_shuttingDown = true;
    m_executor.stop();  // runs what was submitted; starts no new upload or periodic loop
    m_flushTask.request_stop();
    if (m_flushTask.joinable()) m_flushTask.join();
    m_upload.reset();     // aborts the transfer; its answer would find the executor stopped
    writeChangedFiles();  // nothing else touches the state any more
}

void RavuTelemetryWorker::load() {
    const auto queued = loadList<QueuedPostHogEvent>(m_options.cacheDirectory, kQueueFile, kMaxQueueEntries);
    for (const auto& event : queued) m_queue.push_back({m_nextIdentity++, event});
    noteQueueChanged();
    m_ringBuffer = loadList<RavuDiagnosticEntry>(m_options.cacheDirectory, kRingFile, kMaxRingEntries);
}

void RavuTelemetryWorker::push(TelemetryJobInbox::Job job) {
    if (m_inbox.push(std::move(job))) m_executor.post([this] { drain(); });
}

// Runs the inbox empty, one job after the other; each job is followed by the file writes that are
// due, and the end of a burst of events by the count of those that were dropped.
void RavuTelemetryWorker::drain() {
    while (auto job = m_inbox.pop()) {
        try {
            if (job->event) {
                record(std::move(*job->event));
                if (const auto dropped = m_inbox.takeDroppedCountOnceNoEventWaits()) recordDroppedEvents(dropped);
            } else {
                job->task();
            }
        } catch (const std::exception&) {
            // A job's failure stays inside it; the next job still runs.
        }
        writeDueFiles();
    }
}

void RavuTelemetryWorker::submit(std::function<void()> job) { push(TelemetryJobInbox::Job::ofTask(std::move(job))); }

void RavuTelemetryWorker::applyConfiguration(std::string apiKey, std::string host, std::string appVersion,
                                             std::string buildNumber, std::string platform) {
    submit([this, apiKey = std::move(apiKey), host = std::move(host), appVersion = std::move(appVersion),
            buildNumber = std::move(buildNumber), platform = std::move(platform)]() mutable {
        configure(std::move(apiKey), std::move(host), std::move(appVersion), std::move(buildNumber),
                  std::move(platform));
    });
}

void RavuTelemetryWorker::enqueue(TelemetryEventRecord event) {
    if (m_shuttingDown) return;
    push(TelemetryJobInbox::Job::ofEvent(std::move(event)));
}

void RavuTelemetryWorker::flush() {
    submit([this] { startFlush({}); });
}

void RavuTelemetryWorker::clearQueue() {
    submit([this] { emptyQueue(); });
}

void RavuTelemetryWorker::recentEntries(int limit, std::function<void(std::vector<RavuDiagnosticEntry>)> reply) {
    submit([this, limit, reply = std::move(reply)] {
        const std::size_t wanted = static_cast<std::size_t>(std::max(1, limit));
        const std::size_t first = m_ringBuffer.size() > wanted ? m_ringBuffer.size() - wanted : 0;
        reply(std::vector<RavuDiagnosticEntry>(m_ringBuffer.begin() + static_cast<std::ptrdiff_t>(first),
                                               m_ringBuffer.end()));
    });
}

void RavuTelemetryWorker::afterPendingWork(std::function<void()> done) {
    push(TelemetryJobInbox::Job::ofWaiter(
        [this, done = std::move(done)]() mutable { callWhenSettled(std::move(done)); }));
}

void RavuTelemetryWorker::callWhenSettled(std::function<void()> done) {
    // Jobs may submit further jobs (an event starts a flush), and an upload ends in a job of its
    // own: look again after those until no work is left. Waiters do not count as work, so two of
    // them never wait for each other. A write that is due is done before answering.
    const auto again = [this](std::function<void()> waiting) { afterPendingWork(std::move(waiting)); };
    if (m_isFlushing) {
        m_uploadWaiters.push_back([again, done = std::move(done)]() mutable { again(std::move(done)); });
    } else if (m_inbox.holdsWork()) {
        again(std::move(done));
    } else {
        writeDueFiles();
        done();
    }
}

void RavuTelemetryWorker::configure(std::string apiKey, std::string host, std::string appVersion,
                                    std::string buildNumber, std::string platform) {
    m_apiKey = std::string(trimmedBy(apiKey, isWhiteSpaceOrNewline));
    const std::string trimmedHost(trimmedBy(host, isWhiteSpaceOrNewline));
    if (isAbsoluteUrl(trimmedHost)) m_hostURL = trimmedHost;
    m_appVersion = std::move(appVersion);
    m_buildNumber = std::move(buildNumber);
    m_platform = std::move(platform);
    startPeriodicFlushIfNeeded();
}

void RavuTelemetryWorker::record(TelemetryEventRecord event) {
    const TelemetryDate now = TelemetryDate::from(m_options.clock->now());

    m_ringBuffer.push_back({now, event.level, event.domain, event.event, event.detail});
    while (m_ringBuffer.size() > kMaxRingEntries) m_ringBuffer.pop_front();
    m_ringChanged = true;

    if (!event.sendToPostHog || m_apiKey.empty()) return;

    m_queue.push_back(
        {m_nextIdentity++, {event.event, event.distinctID, formatIso8601(now, true), analyticsProperties(event)}});
    while (m_queue.size() > kMaxQueueEntries) m_queue.pop_front();
    m_queueChanged = true;
    noteQueueChanged();

    if (event.level == RavuDiagnosticEntry::Level::error || m_queue.size() >= kFlushThreshold) requestFlush();
}

void RavuTelemetryWorker::recordDroppedEvents(std::uint64_t count) {
    m_ringBuffer.push_back({TelemetryDate::from(m_options.clock->now()), RavuDiagnosticEntry::Level::warning,
                            "telemetry", "telemetry_events_dropped",
                            std::to_string(count) + " events dropped while recording fell behind"});
    while (m_ringBuffer.size() > kMaxRingEntries) m_ringBuffer.pop_front();
    m_ringChanged = true;
}

// One flush job waits among the jobs at a time; a second would find the first's upload in flight.
void RavuTelemetryWorker::requestFlush() {
    if (m_flushRequested) return;
    m_flushRequested = true;
    submit([this] {
        m_flushRequested = false;
        startFlush({});
    });
}

RavuTelemetryProperties RavuTelemetryWorker::analyticsProperties(const TelemetryEventRecord& event) const {
    RavuTelemetryProperties properties = event.properties;
    // A number without a JSON form would make the whole queue unwritable and unsendable.
    std::erase_if(properties, [](const auto& entry) {
        const auto* number = std::get_if<double>(&entry.second.value);
        return number != nullptr && !std::isfinite(*number);
    });
    properties.insert_or_assign("$lib", kLibraryIdentifier);
    properties.insert_or_assign("$os", m_platform);
    properties.insert_or_assign("$os_version", event.osVersion);
    properties.insert_or_assign("$device_model", event.deviceModel);
    properties.insert_or_assign("app_version", m_appVersion);
    properties.insert_or_assign("app_build", m_buildNumber);
    properties.insert_or_assign("ravu_platform", m_platform);
    properties.insert_or_assign("domain", event.domain);
    properties.insert_or_assign("level", std::string(rawValue(event.level)));
    if (event.detail && !event.detail->empty()) {
        properties.insert_or_assign("detail", std::string(graphemePrefix(*event.detail, kDetailLimit)));
    }
    return properties;
}

void RavuTelemetryWorker::startFlush(std::function<void()> done) {
    if (!startUpload()) {
        if (done) done();
        return;
    }
    if (done) m_uploadWaiters.push_back(std::move(done));
}

// Starts the upload of the oldest batch; false when none started, whatever the reason, and then
// no upload counts as in flight. One upload at a time; a flush that finds one in flight is not
// remembered for later.
bool RavuTelemetryWorker::startUpload() {
    if (m_isFlushing || m_apiKey.empty() || m_queue.empty() || m_shuttingDown) return false;
    const auto url = appendingPathComponent(m_hostURL, "batch/");
    if (!url) return false;

    const std::size_t count = std::min(kBatchSize, m_queue.size());
    std::vector<QueuedPostHogEvent> batch;
    std::vector<std::uint64_t> sent;
    for (std::size_t i = 0; i < count; ++i) {
        batch.push_back(m_queue[i].event);
        sent.push_back(m_queue[i].identity);
    }
    try {
        // Its answer comes back as a job, so it finds the flag set.
        m_upload = std::make_unique<HttpPost>(*url, dumpCompact(encodePostHogBatchRequest(m_apiKey, batch)),
                                              m_options.uploadTimeout,
                                              [this, sent = std::move(sent)](std::optional<long> status) {
                                                  submit([this, sent, status] { finishUpload(sent, status); });
                                              });
    } catch (const std::exception&) {
        return false;  // the batch stays first in the queue for the next trigger
    }
    m_isFlushing = true;
    return true;
}

void RavuTelemetryWorker::finishUpload(const std::vector<std::uint64_t>& sent, std::optional<long> status) {
    m_upload.reset();
    if (status && *status >= 200 && *status <= 299) {
        // Exactly the events sent: the queue may have been trimmed or cleared meanwhile.
        const std::unordered_set<std::uint64_t> sentSet(sent.begin(), sent.end());
        const auto before = m_queue.size();
        std::erase_if(m_queue, [&sentSet](const QueuedEvent& queued) { return sentSet.contains(queued.identity); });
        if (m_queue.size() != before) m_queueChanged = true;
        noteQueueChanged();
    }
    m_isFlushing = false;
    auto waiters = std::move(m_uploadWaiters);
    m_uploadWaiters.clear();
    for (auto& waiter : waiters) waiter();
}

void RavuTelemetryWorker::emptyQueue() {
    m_queue.clear();
    m_queueChanged = true;
    noteQueueChanged();
    // Nothing may leave once the user said no; the answer comes back as a failure.
    if (m_upload) m_upload->abort();
}

void RavuTelemetryWorker::noteQueueChanged() { m_queueSignal.setHoldsEvents(!m_queue.empty()); }

void RavuTelemetryWorker::startPeriodicFlushIfNeeded() {
    if (m_flushTask.joinable() || m_shuttingDown) return;
    const auto firstBeat = m_options.clock->monotonicNow() + kFlushInterval;
    m_flushTask = std::jthread([this, firstBeat](std::stop_token stop) { periodicFlushLoop(stop, firstBeat); });
}

// A flush every kFlushInterval, the next one that long after the last one finished. While the
// queue is empty the loop does not wake at all; the beat goes on meanwhile, so an event queued
// then goes at the beat it would have gone at had the loop woken for every empty flush.
void RavuTelemetryWorker::periodicFlushLoop(std::stop_token stop, std::chrono::steady_clock::time_point due) {
    pthread_setname_np(pthread_self(), "ravu-tele-timer");
    for (;;) {
        if (!m_queueSignal.waitForEvents(stop)) return;
        due = nextBeat(due, m_options.clock->monotonicNow());
        if (!m_options.clock->sleepUntil(due, stop)) return;
        auto finished = std::make_shared<CompletionSignal>();
        // The end is timed on the worker thread, in order with the jobs around it.
        submit(
            [this, finished] { startFlush([this, finished] { finished->notify(m_options.clock->monotonicNow()); }); });
        const auto ended = finished->wait(stop);
        if (!ended) return;
        due = *ended + kFlushInterval;
    }
}

// Writes the changed files when the last write is at least fileWriteInterval ago; otherwise the
// timer brings the worker back when it is.
void RavuTelemetryWorker::writeDueFiles() {
    if (!m_ringChanged && !m_queueChanged) return;
    const auto now = m_options.clock->monotonicNow();
    if (now < m_nextWriteAllowed) return m_writeTimer.arm(m_nextWriteAllowed);
    writeChangedFiles();
    m_nextWriteAllowed = now + m_options.fileWriteInterval;
}

void RavuTelemetryWorker::writeChangedFiles() {
    if (m_queueChanged) persistQueue();
    if (m_ringChanged) persistRingBuffer();
    m_queueChanged = m_ringChanged = false;
}

void RavuTelemetryWorker::persistQueue() const {
    JsonValue list = JsonValue::array();
    try {
        for (const auto& queued : m_queue) list.push_back(JsonCoder<QueuedPostHogEvent>::encode(queued.event));
    } catch (const EncodingError&) {
        return;  // the file keeps its previous content
    }
    writeList(m_options.cacheDirectory, kQueueFile, list);
}

void RavuTelemetryWorker::persistRingBuffer() const {
    JsonValue list = JsonValue::array();
    try {
        for (const auto& entry : m_ringBuffer) list.push_back(JsonCoder<RavuDiagnosticEntry>::encode(entry));
    } catch (const EncodingError&) {
        return;  // the file keeps its previous content
    }
    writeList(m_options.cacheDirectory, kRingFile, list);
}

}  // namespace ravu
