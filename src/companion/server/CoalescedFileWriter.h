#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace ravu {

class InputClock;
class MainThreadRelay;
class SerialQueue;

// Keeps one file up to date with the latest text saved for it, on a disk thread, so that the main
// thread never waits for the disk and a storm of changes costs one write per interval. A save
// replaces the text that waits; the first save after a quiet interval is written at once, later
// ones once the interval since the last write has passed; a text the file already holds (as last
// written, or as read at start) is not written again. A failed write keeps its text waiting for
// the next save or flush. flush() writes what waits and returns once it is on disk.
//
// Thread: the main thread. Each write's result is handed to `written` there, in order.
class CoalescedFileWriter {
public:
    // Runs on the disk thread; must not touch main-thread state.
    using Write = std::function<std::error_code(const std::string& text)>;
    using Written = std::function<void(std::error_code result)>;

    CoalescedFileWriter(SerialQueue& disk, InputClock& clock, std::chrono::milliseconds interval, Write write,
                        Written written);
    // Flushes.
    ~CoalescedFileWriter();

    CoalescedFileWriter(const CoalescedFileWriter&) = delete;
    CoalescedFileWriter& operator=(const CoalescedFileWriter&) = delete;

    // What the file holds already, read at start.
    void assumeOnDisk(std::string text) { m_onDisk = std::move(text); }
    void save(std::string text);
    // Writes what waits, after the write under way, and reports it before returning.
    void flush();
    // Nothing waits and nothing is being written.
    bool isIdle() const { return !m_waiting && !m_inFlight; }

private:
    void scheduleWrite();
    void startWrite();
    void finished(std::uint64_t sequence, std::string text, std::error_code result);

    SerialQueue& m_disk;
    InputClock& m_clock;
    const std::chrono::milliseconds m_interval;
    const Write m_write;
    const Written m_written;
    QObject m_context;  // the interval's timer and the results from the disk thread end with it
    std::shared_ptr<MainThreadRelay> m_mainThread;

    std::optional<std::string> m_onDisk;    // what the last write that landed (or the file at start) holds
    std::optional<std::string> m_inFlight;  // handed to the disk thread
    std::optional<std::string> m_waiting;   // saved since
    std::uint64_t m_sequence = 0;           // of the last write started
    std::uint64_t m_settledSequence = 0;    // of the last write whose result was taken
    std::optional<std::chrono::nanoseconds> m_lastWriteStart;
    bool m_timerPending = false;
};

}  // namespace ravu
