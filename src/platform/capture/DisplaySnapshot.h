#pragma once

#include <QObject>
#include <mutex>
#include <vector>

#include "platform/displays/DisplayList.h"

namespace ravu::platform {

// The display list as of the last change of the desktop's screens, readable from any thread: the
// list itself is read on the main thread, while captures start on the streamer's own threads.
class DisplaySnapshot final : public QObject {
    Q_OBJECT
public:
    // Main thread, once the QGuiApplication exists; `list` must outlive this.
    explicit DisplaySnapshot(const DisplayList& list, QObject* parent = nullptr);

    std::vector<Rect> displays() const;

private:
    void refresh();

    const DisplayList& m_list;
    mutable std::mutex m_mutex;
    std::vector<Rect> m_displays;
};

}  // namespace ravu::platform
