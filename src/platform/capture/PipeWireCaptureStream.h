#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/PipeWireConnection.h"
#include "platform/capture/PipeWireNodeWatch.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/portal/PointerWhereabouts.h"
#include "platform/video/PictureConverter.h"
#include "platform/video/PicturePool.h"

struct pw_stream;
struct pw_buffer;
struct spa_buffer;
struct spa_source;
struct spa_pod;
struct spa_meta_bitmap;

namespace ravu::platform {

// Captures one PipeWire screen stream of a portal session: BGRx or BGRA pictures in shared
// memory (memfd or plain memory; a desktop that offers only GPU buffers, DMA-BUF, is refused with
// a report), the source rectangle converted to NV12 at the wanted size on the connection's
// thread. The capture ends with a report when the desktop's node goes. The desktop sends a picture only when the screen
// changed: the newest one is held, not given back, so that a picture can be taken of it later (a screenshot, a cursor
// that moved); a picture that comes sooner than the frame interval after the last one waits for the interval's end.
// Where the cursor comes as metadata rather than in the picture, it is drawn in, and its position is reported to
// `pointer`.
class PipeWireCaptureStream final : public CaptureStream {
public:
    struct Target {
        std::shared_ptr<PipeWireConnection> connection;
        std::uint32_t node = 0;
        Rect display;  // where the stream's picture lies on the desktop
    };
    static constexpr const char* kSharingStoppedText = "Screen sharing was stopped on this computer.";
    static constexpr const char* kGpuBuffersText =
        "The desktop offers the screen only as GPU buffers (DMA-BUF), which this capture cannot read.";

    // `onPicture` empty: the stream only holds pictures, for stillPicture().
    static Result<std::unique_ptr<PipeWireCaptureStream>> open(Target target, const CaptureSettings& settings,
                                                               CapturedPictureHandler onPicture,
                                                               CaptureStoppedHandler onStopped,
                                                               PointerWhereabouts* pointer);
    ~PipeWireCaptureStream() override;

    std::optional<PlatformError> update(const CaptureSettings& settings) override;
    void stop() override;

    // A copy of the newest picture, waiting up to `wait` for a first one.
    std::optional<StillPicture> stillPicture(std::chrono::milliseconds wait);
    // Ends the capture with a report, from any thread (the session behind it ended).
    void end(const PlatformError& error);
    std::uint32_t node() const { return m_target.node; }

    // PipeWire's callbacks, on the connection's thread with its lock held.
    void onStateChanged(int state, const char* error);
    void onParamChanged(std::uint32_t id, const spa_pod* param);
    void onProcess();
    void onTimer();

private:
    PipeWireCaptureStream(Target target, const CaptureSettings& settings, CapturedPictureHandler onPicture,
                          CaptureStoppedHandler onStopped, PointerWhereabouts* pointer);
    std::optional<PlatformError> connect();
    void endLocked(const PlatformError& error);
    void refuseGpuBuffers();
    bool readCursor(spa_buffer* buffer);
    void readCursorBitmap(const spa_meta_bitmap& bitmap, std::size_t available);
    void deliver();
    const std::uint8_t* heldPixels(int& width, int& height, int& stride) const;

    const Target m_target;
    const CapturedPictureHandler m_onPicture;
    const CaptureStoppedHandler m_onStopped;
    PointerWhereabouts* const m_pointer;

    // The connection's thread, or with its lock held.
    pw_stream* m_stream = nullptr;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    spa_source* m_timer = nullptr;
    bool m_timerArmed = false;
    std::unique_ptr<PipeWireNodeWatch> m_nodeWatch;
    std::uint32_t m_format = 0;
    int m_width = 0;
    int m_height = 0;
    pw_buffer* m_held = nullptr;
    bool m_ended = false;
    std::chrono::steady_clock::time_point m_lastDelivery{};
    struct Cursor {
        bool fromMetadata = false;  // the desktop sends the cursor beside the picture
        bool visible = false;
        int x = 0;  // the picture's top-left corner, in the stream's pixels
        int y = 0;
        int hotspotX = 0;
        int hotspotY = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> argb;
    } m_cursor;
    PictureConverter m_converter;
    std::unique_ptr<PicturePool> m_pool;
    std::vector<std::uint8_t> m_scratch;

    std::mutex m_mutex;  // guards m_settings and the still's wait
    std::condition_variable m_firstPicture;
    CaptureSettings m_settings;
};

}  // namespace ravu::platform
