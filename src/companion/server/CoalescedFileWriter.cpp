#include "companion/server/CoalescedFileWriter.h"

#include "companion/input/InputClock.h"
#include "core/support/SerialQueue.h"
#include "platform/MainThreadRelay.h"

namespace ravu {

CoalescedFileWriter::CoalescedFileWriter(SerialQueue& disk, InputClock& clock, std::chrono::milliseconds interval,
                                         Write write, Written written)
    : m_disk(disk),
      m_clock(clock),
      m_interval(interval),
      m_write(std::move(write)),
      m_written(std::move(written)),
      m_mainThread(std::make_shared<MainThreadRelay>(&m_context)) {}

CoalescedFileWriter::~CoalescedFileWriter() {
    flush();
    m_mainThread->detach();
}

void CoalescedFileWriter::save(std::string text) {
    const std::optional<std::string>& fileWillHold = m_inFlight ? m_inFlight : m_onDisk;
    if (fileWillHold == text) {
        m_waiting.reset();
        return;
    }
    m_waiting = std::move(text);
    scheduleWrite();
}

void CoalescedFileWriter::scheduleWrite() {
    if (!m_waiting || m_inFlight || m_timerPending) return;
    const auto now = m_clock.monotonicNow();
    if (!m_lastWriteStart || now - *m_lastWriteStart >= m_interval) {
        startWrite();
        return;
    }
    m_timerPending = true;
    const auto due = *m_lastWriteStart + m_interval - now;
    m_clock.callAfter(std::chrono::ceil<std::chrono::microseconds>(due), &m_context, [this] {
        m_timerPending = false;
        scheduleWrite();
    });
}

void CoalescedFileWriter::startWrite() {
    m_inFlight = std::move(m_waiting);
    m_waiting.reset();
    m_lastWriteStart = m_clock.monotonicNow();
    const std::uint64_t sequence = ++m_sequence;
    m_disk.post([write = m_write, relay = m_mainThread, this, sequence, text = *m_inFlight]() mutable {
        const std::error_code result = write(text);
        relay->post([this, sequence, text = std::move(text), result]() mutable {
            finished(sequence, std::move(text), result);
        });
    });
}

void CoalescedFileWriter::finished(std::uint64_t sequence, std::string text, std::error_code result) {
    if (sequence <= m_settledSequence) return;  // a flush wrote after it and told its result
    m_settledSequence = sequence;
    m_inFlight.reset();
    const bool newerWaits = m_waiting.has_value();
    if (!result) {
        m_onDisk = std::move(text);
    } else if (!newerWaits) {
        m_waiting = std::move(text);  // tried again by the next save or the flush, not in a loop
    }
    m_written(result);
    if (newerWaits) scheduleWrite();
}

// A write under way is written again rather than waited for: its result would arrive through the
// event loop, and the caller needs it now.
void CoalescedFileWriter::flush() {
    std::optional<std::string> latest = m_waiting ? std::move(m_waiting) : m_inFlight;
    m_waiting.reset();
    if (!latest) return;
    m_settledSequence = ++m_sequence;
    m_inFlight.reset();
    m_lastWriteStart = m_clock.monotonicNow();
    std::error_code result;
    m_disk.runAndWait([&] { result = m_write(*latest); });
    if (result) {
        m_waiting = std::move(latest);
    } else {
        m_onDisk = std::move(latest);
    }
    m_written(result);
}

}  // namespace ravu
