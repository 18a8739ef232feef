#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/PicturePool.h"

namespace ravu::platform {

// A capture for tests: displays, access, the pointer and failures are set by the test, which
// also delivers each picture (on its own thread, standing in for the capture thread) and may end
// the capture as the system would. Records every capture started and every update.
class SyntheticScreenCapture final : public ScreenCaptureSystem {
public:
    SyntheticScreenCapture();
    ~SyntheticScreenCapture() override;

    void setCaptureAccess(bool granted);
    void setDisplays(std::vector<Rect> displays);
    void failDisplays(std::optional<PlatformError> error);
    void setPointer(std::optional<Point> location);
    void failStarts(std::optional<PlatformError> error);
    void failUpdates(std::optional<PlatformError> error);

    // While held, startCapture() waits until released; the test can wait for one to be waiting.
    void holdStarts();
    void releaseStarts();
    bool waitForHeldStart();

    // One picture of the running capture's size, stamped `timestamp`; false when no capture runs
    // or every picture of its queue depth is still held downstream.
    bool deliverPicture(std::chrono::microseconds timestamp);
    // Ends the running capture with `error`, as the system does.
    void stopFromSystem(const PlatformError& error);

    std::vector<CaptureSettings> startedCaptures() const;
    std::vector<CaptureSettings> updates() const;
    // The updates once there are `count` of them, or those that came within the time allowed.
    std::vector<CaptureSettings> waitForUpdates(std::size_t count) const;
    int liveCaptures() const;
    int mostLiveCaptures() const;

    bool hasCaptureAccess() override;
    Result<std::vector<Rect>> displays() override;
    std::optional<Point> pointerLocation() override;
    Result<std::unique_ptr<CaptureStream>> startCapture(const CaptureSettings& settings,
                                                        CapturedPictureHandler onPicture,
                                                        CaptureStoppedHandler onStopped) override;

private:
    class Stream;
    struct Running {
        Stream* stream = nullptr;
        CaptureSettings settings;
        CapturedPictureHandler onPicture;
        CaptureStoppedHandler onStopped;
        std::unique_ptr<PicturePool> pool;
    };

    void streamStopped(Stream* stream);

    // Held while a handler runs, so that no handler runs once a capture's stop() has returned.
    std::mutex m_deliveryMutex;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_access = true;
    std::vector<Rect> m_displays;
    std::optional<PlatformError> m_displaysError;
    std::optional<Point> m_pointer;
    std::optional<PlatformError> m_startError;
    std::optional<PlatformError> m_updateError;
    bool m_holdStarts = false;
    int m_heldStarts = 0;
    std::vector<Running> m_running;
    int m_mostLive = 0;
    std::vector<CaptureSettings> m_started;
    std::vector<CaptureSettings> m_updates;
};

}  // namespace ravu::platform
