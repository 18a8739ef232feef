#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "companion/ApplicationIdentifier.h"
#include "companion/network/PollQueue.h"
#include "companion/screen/ScreenStreamGeometry.h"
#include "core/protocol/ControlPayloads.h"
#include "core/support/SerialQueue.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/H264Encoder.h"

namespace ravu {

// Captures one display and encodes it into H.264, handing every frame and every status to the
// callbacks given at creation. Frames come on the encoder's output thread, statuses on the
// streamer's control thread (or the capture thread when the capture ends by itself); both
// callbacks must be safe to call from there.
//
// The capture delivers a picture only when the screen changed. While nothing new comes, the last
// picture is encoded again once per `stillRepeatInterval`, so that the stream stays alive at a
// fraction of the cost (a key frame asked for meanwhile is the next repeat).
//
// Threads: start, update and stop run one after another on the control thread ("screen.control"),
// so a stop always ends the capture an earlier start brought up; pictures arrive on the capture
// thread, which also moves the follow-cursor crop; they are encoded on the encode thread
// ("screen.encode") and come out on the encoder's output thread. Thread names drop the
// "com.ravu." of the queue labels: Linux keeps 15 characters. Lock order: m_mutex, then the
// capture's own locks.
class ScreenStreamer {
public:
    using FrameCallback = std::function<void(const ScreenVideoFrame&)>;
    using StatusCallback = std::function<void(const ScreenStreamStatus&)>;
    using EncoderFactory =
        std::function<platform::Result<std::unique_ptr<platform::H264Encoder>>(const platform::H264EncoderSettings&)>;
    // Seconds on a steady clock; the follow-cursor crop's pace is measured on it.
    using MediaClock = std::function<double()>;
    using Completion = std::function<void()>;
    using UpdateCompletion = std::function<void(std::optional<platform::PlatformError>)>;

    static constexpr std::chrono::milliseconds kStillRepeatInterval{1000};

    // `capture` must outlive the streamer. Starts nothing.
    ScreenStreamer(FrameCallback onFrame, StatusCallback onStatus, platform::ScreenCaptureSystem& capture,
                   EncoderFactory createEncoder = defaultEncoderFactory(), MediaClock clock = steadyClock(),
                   std::chrono::milliseconds stillRepeatInterval = kStillRepeatInterval);
    // Stops the capture and the encoder (without a status) and waits for every thread.
    ~ScreenStreamer();

    ScreenStreamer(const ScreenStreamer&) = delete;
    ScreenStreamer& operator=(const ScreenStreamer&) = delete;

    // (Re)starts capture and encoding; every outcome is reported through onStatus. Returns at
    // once; `done` runs on the control thread when the start has finished.
    void start(ScreenStreamConfig config, Completion done = {});

    // In place while running on the same display, width limit and frame rate (only the zoom may
    // differ), otherwise a full start. `done` gets the capture's refusal of an in-place change.
    void updateZoomOrDisplay(ScreenStreamConfig config, UpdateCompletion done = {});

    // The next frame encoded is a key frame. Returns at once.
    void requestKeyFrame();

    // Stops capture and encoding; emits the stopped status when asked. Returns at once.
    void stopInternal(bool sendStoppedStatus, Completion done = {});

    static EncoderFactory defaultEncoderFactory();
    static MediaClock steadyClock();

private:
    struct ChosenDisplay {
        Rect bounds;
        std::int64_t index = 0;
        std::int64_t count = 0;
    };

    // Control thread. Each step that fails reports it and gives nothing back.
    void runStart(const ScreenStreamConfig& config, std::uint64_t stopsBefore);
    std::optional<ChosenDisplay> chooseDisplay(const ScreenStreamConfig& config);
    bool createEncoder(const EncodedSize& size, std::int64_t fps);
    std::shared_ptr<platform::CaptureStream> startCapture(const ChosenDisplay& chosen, const ScreenStreamConfig& config,
                                                          const EncodedSize& size);
    void runStop(bool sendStoppedStatus);
    std::optional<platform::PlatformError> runUpdate(const ScreenStreamConfig& config, std::uint64_t stopsBefore);
    void failStart(const std::string& description);
    void emitStatus(ScreenStreamStatus::State state, std::int64_t displayCount, std::int64_t activeDisplayIndex,
                    std::optional<std::string> errorMessage = std::nullopt);

    void onCapturedPicture(platform::TimedPicture picture);
    void onCaptureStopped(const platform::PlatformError& error);
    void maybeUpdateFollowCursorCrop();
    // Encode thread.
    void takePicture(const platform::TimedPicture& picture);
    void encodePicture(const platform::TimedPicture& picture);
    void repeatLastPicture();
    void forgetLastPicture();
    void handleEncodedFrame(platform::EncodedVideoFrame encoded, std::int64_t width, std::int64_t height);

    // With m_mutex held; advances the crop's smoothing.
    platform::CaptureSettings makeStreamConfiguration(const Rect& display, const ScreenStreamConfig& config,
                                                      std::int64_t width, std::int64_t height);

    const FrameCallback m_onFrame;
    const StatusCallback m_onStatus;
    platform::ScreenCaptureSystem& m_capture;
    const EncoderFactory m_createEncoder;
    const MediaClock m_clock;
    const std::chrono::milliseconds m_stillRepeatInterval;

    std::mutex m_mutex;  // guards the fields up to m_stream
    ScreenStreamConfig m_activeConfig{1280, 30, 1.0, 0};
    std::optional<Rect> m_activeDisplay;
    std::int64_t m_encodedWidth = 1280;
    std::int64_t m_encodedHeight = 800;
    FollowCursorCrop m_crop;  // kept across restarts: only a new streamer starts from (0, 0)
    double m_lastCropUpdateTime = 0;
    Rect m_lastAppliedSourceRect;
    std::shared_ptr<platform::CaptureStream> m_stream;  // set and cleared on the control thread

    std::atomic<bool> m_isRunning{false};
    std::atomic<bool> m_forceNextKeyFrame{true};
    std::atomic<std::uint64_t> m_sequence{0};
    // Counts stop requests as they are made, so that a start overtaken by a stop gives up the
    // capture it brought up instead of leaving it running.
    std::atomic<std::uint64_t> m_stopRequests{0};

    std::unique_ptr<platform::H264Encoder> m_encoder;  // encode thread only
    // Encode thread only: the picture a still screen repeats, and its repeat's timer.
    std::optional<platform::TimedPicture> m_lastPicture;
    PollQueue::TimerId m_repeatTimer = 0;
    bool m_encoderIsHardware = false;  // control thread: of the encoder made last

    // Last, so that they finish their queued work while everything above still exists.
    PollQueue m_encodeQueue{std::string(kReverseDomainPrefix) + ".screen.encode"};
    SerialQueue m_control{"screen.control"};
};

}  // namespace ravu
