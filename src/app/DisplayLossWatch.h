#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace ravu {

// Qt's X11 platform ends the process with exit(1) when its display connection breaks, from deep
// inside the event loop, right after warning "The X11 connection broke ...". That exit skips
// what a quit does (the saves that wait, the advertisement's withdrawal, the keys held) and runs
// the static destructors under threads that still run, with every object of the program alive.
// This hears the warning first and hands the end to `lost`, once, on the main thread; `lost` does
// not return. Every message still reaches the handler that was installed before.
//
// One at a time: it installs the process's message handler while it lives.
class DisplayLossWatch {
public:
    explicit DisplayLossWatch(std::function<void()> lost);
    ~DisplayLossWatch();

    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

    // Qt's two wordings: the event loop's check and Xlib's I/O error handler.
    static bool isLossMessage(QtMsgType type, const QString& message);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::function<void()> m_lost;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace ravu
