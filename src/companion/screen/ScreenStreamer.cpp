#include "companion/screen/ScreenStreamer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "companion/ApplicationIdentifier.h"
#include "platform/Logging.h"

namespace ravu {

namespace {

// Texts the client shows.
constexpr const char* kPermissionText =
    "Allow screen sharing for Ravu Companion on your computer to view your desktop.";
constexpr const char* kNoDisplaysText = "No active displays found.";
constexpr const char* kEncoderText = "Could not create H.264 encoder";

constexpr double kCropInterval = 0.055;  // seconds
constexpr double kCropStep = 4;          // display pixels
constexpr int kQueueDepth = 3;

}  // namespace

ScreenStreamer::EncoderFactory ScreenStreamer::defaultEncoderFactory() {
    return [](const platform::H264EncoderSettings& settings) { return platform::createH264Encoder(settings); };
}

ScreenStreamer::MediaClock ScreenStreamer::steadyClock() {
    return [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

ScreenStreamer::ScreenStreamer(FrameCallback onFrame, StatusCallback onStatus, platform::ScreenCaptureSystem& capture,
                               EncoderFactory createEncoder, MediaClock clock,
                               std::chrono::milliseconds stillRepeatInterval)
    : m_onFrame(std::move(onFrame)),
      m_onStatus(std::move(onStatus)),
      m_capture(capture),
      m_createEncoder(std::move(createEncoder)),
      m_clock(std::move(clock)),
      m_stillRepeatInterval(stillRepeatInterval) {}

ScreenStreamer::~ScreenStreamer() {
    m_stopRequests.fetch_add(1);
    m_control.runAndWait([this] { runStop(false); });
}

void ScreenStreamer::start(ScreenStreamConfig config, Completion done) {
    const std::uint64_t stopsBefore = m_stopRequests.load();
    m_control.post([this, config, stopsBefore, done = std::move(done)] {
        runStart(config, stopsBefore);
        if (done) done();
    });
}

void ScreenStreamer::updateZoomOrDisplay(ScreenStreamConfig config, UpdateCompletion done) {
    const std::uint64_t stopsBefore = m_stopRequests.load();
    m_control.post([this, config, stopsBefore, done = std::move(done)] {
        auto error = runUpdate(config, stopsBefore);
        if (done) done(std::move(error));
    });
}

void ScreenStreamer::requestKeyFrame() {
    m_encodeQueue.post([this] { m_forceNextKeyFrame.store(true); });
}

void ScreenStreamer::stopInternal(bool sendStoppedStatus, Completion done) {
    m_stopRequests.fetch_add(1);
    m_control.post([this, sendStoppedStatus, done = std::move(done)] {
        runStop(sendStoppedStatus);
        if (done) done();
    });
}

void ScreenStreamer::emitStatus(ScreenStreamStatus::State state, std::int64_t displayCount,
                                std::int64_t activeDisplayIndex, std::optional<std::string> errorMessage) {
    m_onStatus(ScreenStreamStatus{state, displayCount, activeDisplayIndex, std::move(errorMessage)});
}

void ScreenStreamer::failStart(const std::string& description) {
    qCCritical(lcScreenStream, "screen capture start failed: %s", description.c_str());
    emitStatus(ScreenStreamStatus::State::failed, 1, 0, description);
}

void ScreenStreamer::runStart(const ScreenStreamConfig& config, std::uint64_t stopsBefore) {
    if (!m_capture.hasCaptureAccess()) {
        emitStatus(ScreenStreamStatus::State::permissionRequired, 1, 0, kPermissionText);
        return;
    }
    runStop(false);
    const std::optional<ChosenDisplay> chosen = chooseDisplay(config);
    if (!chosen) return;
    const EncodedSize size = encodedSizeFor(chosen->bounds.width, chosen->bounds.height, config.maxWidth);
    {
        std::lock_guard lock(m_mutex);
        m_activeDisplay = chosen->bounds;
        m_activeConfig = config;
        m_encodedWidth = size.width;
        m_encodedHeight = size.height;
    }
    m_sequence.store(0);
    m_forceNextKeyFrame.store(true);
    if (!createEncoder(size, config.fps)) return;
    std::shared_ptr<platform::CaptureStream> running = startCapture(*chosen, config, size);
    if (!running) return;
    if (m_stopRequests.load() != stopsBefore) {
        // A stop was asked for while this start was under way: it ends what the start brought up.
        running->stop();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stream = running;
    }
    m_isRunning.store(true);
    emitStatus(ScreenStreamStatus::State::streaming, chosen->count, chosen->index);
    qCInfo(lcScreenStream, "Started %s H.264 screen stream %ldx%ld @ %ldfps (zoom %fx)",
           m_encoderIsHardware ? "hardware" : "software", long(size.width), long(size.height), long(config.fps),
           config.followCursorZoom);
}

std::optional<ScreenStreamer::ChosenDisplay> ScreenStreamer::chooseDisplay(const ScreenStreamConfig& config) {
    auto displays = m_capture.displays();
    if (!displays) {
        // The capture system logs its own failures, once per change: clients may ask again and again.
        emitStatus(ScreenStreamStatus::State::failed, 1, 0, displays.error().description);
        return std::nullopt;
    }
    const std::vector<Rect>& list = displays.value();
    if (list.empty()) {
        emitStatus(ScreenStreamStatus::State::failed, 0, 0, kNoDisplaysText);
        return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(list.size());
    const std::int64_t index = std::min(std::max<std::int64_t>(config.displayIndex, 0), count - 1);
    return ChosenDisplay{list[static_cast<std::size_t>(index)], index, count};
}

bool ScreenStreamer::createEncoder(const EncodedSize& size, std::int64_t fps) {
    auto encoder = m_createEncoder(encoderSettingsFor(size.width, size.height, fps));
    if (!encoder) {
        qCWarning(lcScreenStream, "%s.video error %d: %s", kReverseDomainPrefix, encoder.error().code,
                  encoder.error().description.c_str());
        failStart(kEncoderText);
        return false;
    }
    m_encoderIsHardware = encoder.value()->isHardware();
    m_encodeQueue.runAndWait([this, &encoder] { m_encoder = std::move(encoder.value()); });
    return true;
}

std::shared_ptr<platform::CaptureStream> ScreenStreamer::startCapture(const ChosenDisplay& chosen,
                                                                      const ScreenStreamConfig& config,
                                                                      const EncodedSize& size) {
    platform::CaptureSettings settings;
    {
        std::lock_guard lock(m_mutex);
        settings = makeStreamConfiguration(chosen.bounds, config, size.width, size.height);
        m_lastAppliedSourceRect = settings.sourceRect;
    }
    auto stream = m_capture.startCapture(
        settings, [this](platform::TimedPicture picture) { onCapturedPicture(std::move(picture)); },
        [this](const platform::PlatformError& error) { onCaptureStopped(error); });
    if (!stream) {
        failStart(stream.error().description);
        return nullptr;
    }
    return std::move(stream.value());
}

void ScreenStreamer::runStop(bool sendStoppedStatus) {
    m_isRunning.store(false);
    std::shared_ptr<platform::CaptureStream> stream;
    {
        std::lock_guard lock(m_mutex);
        stream = std::move(m_stream);
    }
    if (stream) stream->stop();
    // Pictures still queued for encoding then find no encoder and are skipped.
    m_encodeQueue.runAndWait([this] {
        forgetLastPicture();
        if (!m_encoder) return;
        m_encoder->invalidate();
        m_encoder.reset();
    });
    if (sendStoppedStatus) emitStatus(ScreenStreamStatus::State::stopped, 1, 0);
}

std::optional<platform::PlatformError> ScreenStreamer::runUpdate(const ScreenStreamConfig& config,
                                                                 std::uint64_t stopsBefore) {
    std::shared_ptr<platform::CaptureStream> stream;
    platform::CaptureSettings settings;
    bool inPlace = false;
    {
        std::lock_guard lock(m_mutex);
        inPlace = m_isRunning.load() && m_activeDisplay && config.displayIndex == m_activeConfig.displayIndex &&
                  config.maxWidth == m_activeConfig.maxWidth && config.fps == m_activeConfig.fps;
        if (inPlace) {
            m_activeConfig = config;
            m_forceNextKeyFrame.store(true);
            settings = makeStreamConfiguration(*m_activeDisplay, config, m_encodedWidth, m_encodedHeight);
            m_lastAppliedSourceRect = settings.sourceRect;
            stream = m_stream;
        }
    }
    if (!inPlace) {
        runStart(config, stopsBefore);
        return std::nullopt;
    }
    if (!stream) return std::nullopt;
    return stream->update(settings);
}

platform::CaptureSettings ScreenStreamer::makeStreamConfiguration(const Rect& display, const ScreenStreamConfig& config,
                                                                  std::int64_t width, std::int64_t height) {
    platform::CaptureSettings settings;
    settings.display = display;
    settings.width = static_cast<int>(width);
    settings.height = static_cast<int>(height);
    settings.maxFramesPerSecond = captureFrameRate(config.fps);
    const bool zoomed = followsCursor(config.followCursorZoom);
    settings.sourceRect =
        m_crop.sourceRect(display, config.followCursorZoom, zoomed ? m_capture.pointerLocation() : std::nullopt);
    settings.showsCursor = true;
    settings.queueDepth = kQueueDepth;
    return settings;
}

void ScreenStreamer::onCapturedPicture(platform::TimedPicture picture) {
    if (!m_isRunning.load()) return;
    maybeUpdateFollowCursorCrop();
    m_encodeQueue.post([this, picture = std::move(picture)] { takePicture(picture); });
}

void ScreenStreamer::onCaptureStopped(const platform::PlatformError& error) {
    qCCritical(lcScreenStream, "screen capture stopped: %s", error.description.c_str());
    m_isRunning.store(false);
    emitStatus(ScreenStreamStatus::State::failed, 1, 0, error.description);
}

void ScreenStreamer::maybeUpdateFollowCursorCrop() {
    std::weak_ptr<platform::CaptureStream> target;
    platform::CaptureSettings settings;
    {
        std::lock_guard lock(m_mutex);
        if (!m_isRunning.load() || !followsCursor(m_activeConfig.followCursorZoom) || !m_activeDisplay || !m_stream) {
            return;
        }
        const double now = m_clock();
        if (now - m_lastCropUpdateTime < kCropInterval) return;
        m_lastCropUpdateTime = now;
        settings = makeStreamConfiguration(*m_activeDisplay, m_activeConfig, m_encodedWidth, m_encodedHeight);
        if (std::abs(settings.sourceRect.x - m_lastAppliedSourceRect.x) < kCropStep &&
            std::abs(settings.sourceRect.y - m_lastAppliedSourceRect.y) < kCropStep) {
            return;
        }
        m_lastAppliedSourceRect = settings.sourceRect;
        target = m_stream;
    }
    // Applied on the control thread, so it never reaches a capture that a stop has ended; a
    // refusal is let go, and the next step tries again.
    m_control.post([target, settings] {
        if (auto stream = target.lock()) stream->update(settings);
    });
}

void ScreenStreamer::takePicture(const platform::TimedPicture& picture) {
    if (!m_isRunning.load() || !m_encoder) return;
    m_lastPicture = picture;
    encodePicture(picture);
}

// Stamped now, so that the client shows it as a frame of its own.
void ScreenStreamer::repeatLastPicture() {
    if (!m_isRunning.load() || !m_encoder || !m_lastPicture) return;
    platform::TimedPicture again = *m_lastPicture;
    again.timestamp =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    encodePicture(again);
}

void ScreenStreamer::forgetLastPicture() {
    m_encodeQueue.cancelTimer(m_repeatTimer);
    m_lastPicture.reset();
}

void ScreenStreamer::encodePicture(const platform::TimedPicture& picture) {
    m_encodeQueue.cancelTimer(m_repeatTimer);
    m_repeatTimer = m_encodeQueue.postAfter(m_stillRepeatInterval, [this] { repeatLastPicture(); });
    const bool forceKeyFrame = m_forceNextKeyFrame.exchange(false);
    std::int64_t width = 0;
    std::int64_t height = 0;
    {
        std::lock_guard lock(m_mutex);
        width = m_encodedWidth;
        height = m_encodedHeight;
    }
    m_encoder->encode(picture, forceKeyFrame, [this, width, height](platform::EncodedVideoFrame encoded) {
        handleEncodedFrame(std::move(encoded), width, height);
    });
}

void ScreenStreamer::handleEncodedFrame(platform::EncodedVideoFrame encoded, std::int64_t width, std::int64_t height) {
    if (encoded.avccData.empty()) return;
    const std::uint64_t sequence = m_sequence.fetch_add(1) + 1;
    m_onFrame(ScreenVideoFrame{
        sequence, encoded.isKeyFrame, width, height, encoded.isKeyFrame ? std::move(encoded.sps) : std::nullopt,
        encoded.isKeyFrame ? std::move(encoded.pps) : std::nullopt, std::move(encoded.avccData)});
}

}  // namespace ravu
