/*
 * A screen for tests, where pictures are drawn in memory and come only when deliverPicture is
 * called. A started capture has an entry in the running list with its settings, handlers and
 * picture pool, and that entry lasts until its stream is stopped. One mutex guards the state and
 * is free while handlers run. A second one is held across each handler call and each removal, so a
 * stop from another thread returns only when no handler is still running. Where both are needed,
 * the delivery mutex is taken first.
 */
#include "testing/platform/capture/SyntheticScreenCapture.h"

#include <algorithm>
#include <cstring>

#include "platform/capture/CapturePicturePool.h"

namespace ravu::platform {

class SyntheticScreenCapture::Stream final : public CaptureStream {
public:
    explicit Stream(SyntheticScreenCapture& owner) : m_owner(owner) {}
    // A second stop finds no entry to remove, so stopping by hand before destruction does no harm.
    ~Stream() override { stop(); }

    std::optional<PlatformError> update(const CaptureSettings& settings) override {
        std::lock_guard lock(m_owner.m_mutex);
        // A refused update is not recorded, wakes no waiter and leaves the old settings in force.
        if (m_owner.m_updateError) return m_owner.m_updateError;
        m_owner.m_updates.push_back(settings);
        m_owner.m_changed.notify_all();
        // deliverPicture reads the settings from this entry, so the next picture already follows
        // the update.
        for (Running& running : m_owner.m_running) {
            if (running.stream == this) running.settings = settings;
        }
        return std::nullopt;
    }

    void stop() override { m_owner.streamStopped(this); }

private:
    // Must outlive the stream, whose destructor still reaches into it.
    SyntheticScreenCapture& m_owner;
};

SyntheticScreenCapture::SyntheticScreenCapture() : m_displays{{0, 0, 1920, 1080}} {}

SyntheticScreenCapture::~SyntheticScreenCapture() = default;

void SyntheticScreenCapture::setCaptureAccess(bool granted) {
    std::lock_guard lock(m_mutex);
    m_access = granted;
}

void SyntheticScreenCapture::setDisplays(std::vector<Rect> displays) {
    std::lock_guard lock(m_mutex);
    m_displays = std::move(displays);
}

void SyntheticScreenCapture::failDisplays(std::optional<PlatformError> error) {
    std::lock_guard lock(m_mutex);
    m_displaysError = std::move(error);
}

void SyntheticScreenCapture::setPointer(std::optional<Point> location) {
    std::lock_guard lock(m_mutex);
    m_pointer = location;
}

void SyntheticScreenCapture::failStarts(std::optional<PlatformError> error) {
    std::lock_guard lock(m_mutex);
    m_startError = std::move(error);
}

void SyntheticScreenCapture::failUpdates(std::optional<PlatformError> error) {
    std::lock_guard lock(m_mutex);
    m_updateError = std::move(error);
}

void SyntheticScreenCapture::holdStarts() {
    std::lock_guard lock(m_mutex);
    m_holdStarts = true;
}

void SyntheticScreenCapture::releaseStarts() {
    {
        std::lock_guard lock(m_mutex);
        m_holdStarts = false;
    }
    m_changed.notify_all();
}

bool SyntheticScreenCapture::waitForHeldStart() {
    std::unique_lock lock(m_mutex);
    // False after ten seconds without a start being held.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_heldStarts > 0; });
}

bool SyntheticScreenCapture::deliverPicture(std::chrono::microseconds timestamp) {
    std::lock_guard delivery(m_deliveryMutex);
    CapturedPictureHandler handler;
    std::shared_ptr<Nv12Picture> picture;
    std::chrono::microseconds interval{0};
    {
        // The handler is copied out and the state unlocked before drawing, so the handler may
        // itself call update() or the getters.
        std::lock_guard lock(m_mutex);
        if (m_running.empty()) return false;
        // With several captures live, only the one started last gets the picture.
        Running& running = m_running.back();
        const CaptureSettings& settings = running.settings;
        // The pool is null after startCapture, so this has to come before acquire().
        fitPicturePool(running.pool, settings);
        picture = running.pool->acquire();
        if (!picture) return false;
        handler = running.onPicture;
        interval = settings.frameInterval();
    }
    // Bands that move with time, so that consecutive pictures differ.
    const auto phase = static_cast<int>(timestamp.count() / 10'000);
    for (int y = 0; y < picture->height(); ++y) {
        std::uint8_t* row = picture->luma() + static_cast<std::ptrdiff_t>(y) * picture->lumaStride();
        for (int x = 0; x < picture->width(); ++x) row[x] = static_cast<std::uint8_t>(16 + (x + y + phase) % 220);
    }
    // 128 is neutral chroma, so the picture is grey. NV12 has half as many chroma rows as luma
    // rows.
    std::memset(picture->chroma(), 128, static_cast<std::size_t>(picture->chromaStride()) * picture->height() / 2);
    handler(TimedPicture{std::move(picture), timestamp, interval});
    return true;
}

void SyntheticScreenCapture::stopFromSystem(const PlatformError& error) {
    std::lock_guard delivery(m_deliveryMutex);
    CaptureStoppedHandler handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_running.empty()) return;
        // The entry stays, so the capture counts as live until its stream is stopped.
        handler = m_running.back().onStopped;
    }
    handler(error);
}

std::vector<CaptureSettings> SyntheticScreenCapture::startedCaptures() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::vector<CaptureSettings> SyntheticScreenCapture::updates() const {
    std::lock_guard lock(m_mutex);
    return m_updates;
}

std::vector<CaptureSettings> SyntheticScreenCapture::waitForUpdates(std::size_t count) const {
    std::unique_lock lock(m_mutex);
    // After ten seconds the list is returned as it is, so a caller has to check its size.
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_updates.size() >= count; });
    return m_updates;
}

int SyntheticScreenCapture::liveCaptures() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_running.size());
}

int SyntheticScreenCapture::mostLiveCaptures() const {
    std::lock_guard lock(m_mutex);
    return m_mostLive;
}

bool SyntheticScreenCapture::hasCaptureAccess() {
    std::lock_guard lock(m_mutex);
    return m_access;
}

Result<std::vector<Rect>> SyntheticScreenCapture::displays() {
    std::lock_guard lock(m_mutex);
    if (m_displaysError) return *m_displaysError;
    return m_displays;
}

std::optional<Point> SyntheticScreenCapture::pointerLocation() {
    std::lock_guard lock(m_mutex);
    return m_pointer;
}

Result<std::unique_ptr<CaptureStream>> SyntheticScreenCapture::startCapture(const CaptureSettings& settings,
                                                                            CapturedPictureHandler onPicture,
                                                                            CaptureStoppedHandler onStopped) {
    std::unique_lock lock(m_mutex);
    // A start that is not held keeps the lock until it has counted itself down again, so others
    // never see it in the count.
    ++m_heldStarts;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !m_holdStarts; });
    --m_heldStarts;
    // Checked after the hold, so an error set while a start is held still fails it. A failed start
    // is not recorded.
    if (m_startError) return *m_startError;
    auto stream = std::make_unique<Stream>(*this);
    m_started.push_back(settings);
    // The raw pointer only identifies the entry; streamStopped removes it before the stream is
    // gone.
    m_running.push_back({stream.get(), settings, std::move(onPicture), std::move(onStopped), nullptr});
    m_mostLive = std::max(m_mostLive, static_cast<int>(m_running.size()));
    return std::unique_ptr<CaptureStream>(std::move(stream));
}

void SyntheticScreenCapture::streamStopped(Stream* stream) {
    std::lock_guard delivery(m_deliveryMutex);
    std::lock_guard lock(m_mutex);
    std::erase_if(m_running, [&](const Running& running) { return running.stream == stream; });
}

}  // namespace ravu::platform
