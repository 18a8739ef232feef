#pragma once

#include <QObject>
#include <mutex>
#include <vector>

#include "platform/capture/ScreenCapture.h"

class QScreen;

namespace ravu::platform {

// The desktop's screens in QGuiApplication::screens() order, kept up to date on the main thread
// and readable from any thread. Under X11 a screen's geometry has its position in device pixels
// and its size in device-independent pixels; the size is scaled back to device pixels, which is
// what the capture reads.
class QtDisplayList final : public QObject {
    Q_OBJECT
public:
    // Main thread, once the QGuiApplication exists.
    explicit QtDisplayList(QObject* parent = nullptr);

    std::vector<DisplayBounds> snapshot() const;

private:
    void watch(QScreen* screen);
    void refresh();

    mutable std::mutex m_mutex;
    std::vector<DisplayBounds> m_displays;
};

}  // namespace ravu::platform
