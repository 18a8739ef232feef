#include "companion/ui/BoundedShutdown.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace ravu::ui {

bool runShutdownWithin(const std::function<void(std::function<void()> done)>& startShutdown,
                       std::chrono::milliseconds limit) {
    // Shared with the completion, which may still arrive after this function has returned.
    struct Wait {
        bool finished = false;
        QEventLoop* loop = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    startShutdown([wait] {
        wait->finished = true;
        if (wait->loop) wait->loop->quit();
    });
    if (wait->finished) return true;

    QEventLoop loop;
    wait->loop = &loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(limit);
    loop.exec();
    wait->loop = nullptr;
    return wait->finished;
}

}  // namespace ravu::ui
