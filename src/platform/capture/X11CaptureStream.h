#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/video/PictureConverter.h"
#include "platform/video/PicturePool.h"

typedef struct _XDisplay Display;
struct xcb_connection_t;

namespace ravu::platform {

// Captures a part of the X screen through MIT-SHM on a connection of its own, draws the cursor in
// (XFixes) and converts each picture to NV12 at the wanted size, all on its capture thread. A
// picture is taken only when something changed since the last one: the server's damage reports
// (XDamage), the cursor's place or shape, or the settings; a still screen costs a look per frame
// interval. The shared-memory requests go through XCB, whose errors come back as values: a region
// that no longer fits the screen ends the capture with a report instead of ending the process.
class X11CaptureStream final : public CaptureStream {
public:
    // `displayName` empty means $DISPLAY.
    static Result<std::unique_ptr<CaptureStream>> open(const std::string& displayName, const CaptureSettings& settings,
                                                       CapturedPictureHandler onPicture,
                                                       CaptureStoppedHandler onStopped);
    ~X11CaptureStream() override;

    std::optional<PlatformError> update(const CaptureSettings& settings) override;
    void stop() override;

private:
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    X11CaptureStream(Display* display, const CaptureSettings& settings, CapturedPictureHandler onPicture,
                     CaptureStoppedHandler onStopped);

    static Region regionOf(const CaptureSettings& settings);
    std::optional<PlatformError> checkServer();
    void run();
    std::optional<PlatformError> captureOne(const CaptureSettings& settings);
    std::optional<PlatformError> grab(const Region& region);
    // Reads the damage reports that came; true when the screen changed since the last picture.
    bool takeDamage();
    std::optional<PlatformError> ensureSegment(std::size_t bytes);
    void releaseSegment();

    Display* m_display;
    xcb_connection_t* m_connection;
    std::uint32_t m_root = 0;
    int m_damageEventBase = -1;  // none without XDamage: then every frame interval is a change
    unsigned long m_damage = 0;

    // Capture thread only.
    int m_shmId = -1;
    std::uint8_t* m_shmAddress = nullptr;
    std::size_t m_shmSize = 0;
    std::uint32_t m_segment = 0;
    PictureConverter m_converter;
    std::unique_ptr<PicturePool> m_pool;
    std::vector<std::uint32_t> m_cursorPixels;
    // What the last picture showed.
    struct Shown {
        CaptureSettings settings;
        int cursorX = 0;
        int cursorY = 0;
        unsigned long cursorSerial = 0;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> m_shown;
    bool m_damaged = true;

    const CapturedPictureHandler m_onPicture;
    const CaptureStoppedHandler m_onStopped;

    std::mutex m_mutex;  // guards the two fields below
    std::condition_variable m_wake;
    CaptureSettings m_settings;
    bool m_stopping = false;

    std::thread m_thread;
};

}  // namespace ravu::platform
