#pragma once

// What the relay tests put between the relay and its streamers and channels: a channel whose
// writes finish when the test says so, a tap on a streamer's callbacks that can hold frames back,
// libx264 whose key frames can be made too large for a control frame, and a count of the captures
// that run.

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "companion/network/RavuTransportChannel.h"
#include "companion/screen/ScreenStreamer.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuSecurity.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/H264Encoder.h"

namespace ravu::testing {

// A link whose writes finish only when the test completes them, as on a link that has stalled.
// Main thread.
class HeldChannel final : public RavuTransportChannel {
public:
    bool isUSB() const override { return false; }
    std::optional<std::int64_t> usbDeviceID() const override { return std::nullopt; }
    void send(Bytes data, SendCompletion completion) override {
        m_sent.push_back(std::move(data));
        if (completion) m_waiting.push_back(std::move(completion));
    }
    void receiveExact(std::size_t, ReceiveCompletion) override {}
    bool hasReceivedBytes() const override { return false; }
    void cancel() override {}

    // Finishes the oldest `count` writes that wait.
    void completeSends(std::size_t count) {
        for (; count > 0 && !m_waiting.empty(); --count) {
            const SendCompletion completion = std::move(m_waiting.front());
            m_waiting.pop_front();
            completion(std::nullopt);
        }
    }
    // Everything sent, opened.
    std::vector<RavuControlMessage> messages(const RavuCipher& cipher) const {
        std::vector<RavuControlMessage> opened;
        for (const Bytes& frame : m_sent) {
            opened.push_back(
                RavuFrameCodec::decodePayload(ByteView(frame).subspan(RavuFrameCodec::kHeaderLength), cipher));
        }
        return opened;
    }

private:
    std::vector<Bytes> m_sent;
    std::deque<SendCompletion> m_waiting;
};

// Sits on one streamer's callbacks: sees every frame and status it emits, on the streamer's own
// threads, and passes them on to the relay at once or, while holding, when the test releases
// them (frames still on their way).
class StreamerTap {
public:
    StreamerTap(ScreenStreamer::FrameCallback frames, ScreenStreamer::StatusCallback statuses)
        : m_frames(std::move(frames)), m_statuses(std::move(statuses)) {}

    ScreenStreamer::FrameCallback onFrame() {
        return [this](const ScreenVideoFrame& frame) {
            pass([this, frame] { m_frames(frame); }, [&] { m_seenFrames.push_back(frame); });
        };
    }
    ScreenStreamer::StatusCallback onStatus() {
        return [this](const ScreenStreamStatus& status) {
            pass([this, status] { m_statuses(status); }, [&] { m_seenStatuses.push_back(status); });
        };
    }

    void hold() {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    // Passes on what was held, oldest first, and what comes later at once.
    void release() {
        std::deque<std::function<void()>> held;
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
            held.swap(m_held);
        }
        for (const auto& deliver : held) deliver();
        QCoreApplication::sendPostedEvents();
    }

    // The `count`-th frame emitted, once the relay has had it (unless held).
    ScreenVideoFrame waitForFrame(std::size_t count) {
        wait([&] { return m_seenFrames.size() >= count; });
        std::lock_guard lock(m_mutex);
        return m_seenFrames.size() >= count ? m_seenFrames[count - 1] : ScreenVideoFrame{};
    }
    ScreenStreamStatus waitForStatus(std::size_t count) {
        wait([&] { return m_seenStatuses.size() >= count; });
        std::lock_guard lock(m_mutex);
        return m_seenStatuses.size() >= count ? m_seenStatuses[count - 1] : ScreenStreamStatus{};
    }
    std::size_t frameCount() {
        std::lock_guard lock(m_mutex);
        return m_seenFrames.size();
    }

private:
    // The relay's callback runs before the item is counted, so whoever saw the count finds the
    // relay's work already posted to the main thread.
    void pass(std::function<void()> deliver, const std::function<void()>& record) {
        std::lock_guard lock(m_mutex);
        if (m_holding) {
            m_held.push_back(std::move(deliver));
        } else {
            deliver();
        }
        record();
        m_changed.notify_all();
    }
    void wait(const std::function<bool()>& done) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(20), done);
        }
        QCoreApplication::sendPostedEvents();
    }

    const ScreenStreamer::FrameCallback m_frames;
    const ScreenStreamer::StatusCallback m_statuses;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    std::deque<std::function<void()>> m_held;
    std::vector<ScreenVideoFrame> m_seenFrames;
    std::vector<ScreenStreamStatus> m_seenStatuses;
};

// libx264 whose key frames grow by a filler unit (which decoders skip) of `padding` bytes while
// that is above 0.
class PaddedEncoder final : public platform::H264Encoder {
public:
    PaddedEncoder(std::unique_ptr<platform::H264Encoder> inner, const std::atomic<std::size_t>& padding)
        : m_inner(std::move(inner)), m_padding(padding) {}

    std::string_view name() const override { return m_inner->name(); }
    void encode(const platform::TimedPicture& picture, bool forceKeyFrame, OutputHandler handler) override {
        m_inner->encode(picture, forceKeyFrame,
                        [&padding = m_padding, handler = std::move(handler)](platform::EncodedVideoFrame frame) {
                            if (frame.isKeyFrame) appendFiller(frame.avccData, padding.load());
                            handler(std::move(frame));
                        });
    }
    void invalidate() override { m_inner->invalidate(); }

private:
    static void appendFiller(Bytes& avcc, std::size_t size) {
        if (size == 0) return;
        const std::size_t length = size + 2;  // the unit's header byte and its trailing bits
        for (int shift = 24; shift >= 0; shift -= 8) avcc.push_back(static_cast<std::uint8_t>(length >> shift));
        avcc.push_back(0x0C);  // filler data
        avcc.insert(avcc.end(), size, 0xFF);
        avcc.push_back(0x80);
    }

    std::unique_ptr<platform::H264Encoder> m_inner;
    const std::atomic<std::size_t>& m_padding;
};

// Another capture system, passed through, counting the captures that run: a stream has ended for
// good once its capture is stopped. Any thread.
class CountingCapture final : public platform::ScreenCaptureSystem {
public:
    explicit CountingCapture(platform::ScreenCaptureSystem& capture) : m_capture(capture) {}

    int liveCaptures() const { return m_live; }

    bool hasCaptureAccess() override { return m_capture.hasCaptureAccess(); }
    platform::Result<std::vector<Rect>> displays() override { return m_capture.displays(); }
    std::optional<Point> pointerLocation() override { return m_capture.pointerLocation(); }
    platform::Result<std::unique_ptr<platform::CaptureStream>> startCapture(
        const platform::CaptureSettings& settings, platform::CapturedPictureHandler onPicture,
        platform::CaptureStoppedHandler onStopped) override {
        auto stream = m_capture.startCapture(settings, std::move(onPicture), std::move(onStopped));
        if (!stream) return stream.error();
        return std::unique_ptr<platform::CaptureStream>(std::make_unique<Counted>(std::move(stream.value()), m_live));
    }

private:
    class Counted final : public platform::CaptureStream {
    public:
        Counted(std::unique_ptr<platform::CaptureStream> stream, std::atomic<int>& live)
            : m_stream(std::move(stream)), m_live(live) {
            ++m_live;
        }
        ~Counted() override {
            m_stream.reset();
            if (!m_stopped) --m_live;
        }
        std::optional<platform::PlatformError> update(const platform::CaptureSettings& settings) override {
            return m_stream->update(settings);
        }
        void stop() override {
            m_stream->stop();
            if (!m_stopped.exchange(true)) --m_live;
        }

    private:
        std::unique_ptr<platform::CaptureStream> m_stream;
        std::atomic<int>& m_live;
        std::atomic<bool> m_stopped{false};
    };

    platform::ScreenCaptureSystem& m_capture;
    std::atomic<int> m_live{0};
};

}  // namespace ravu::testing
