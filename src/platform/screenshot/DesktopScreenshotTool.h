#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <string>

#include "platform/screenshot/ScreenshotTool.h"

namespace ravu::platform {

// The program that lets the user pick an area and writes it as PNG to its standard output. It is
// run directly with a fixed argument list, never through a shell. No program: the desktop has
// no way to pick an area.
struct SelectionCommand {
    QString program;
    QStringList arguments;
};

// Reads the whole screen. Called on the main thread, it gives the work that reads the picture on a
// worker thread (a null image when it cannot), or no work when there is no screen.
using FullScreenGrab = std::function<std::function<QImage()>()>;

// Screenshots of the desktop. Everything that waits (reading the screen, encoding it, the
// selection tool) runs on threads of its own.
class DesktopScreenshotTool final : public QObject, public ScreenshotTool {
    Q_OBJECT
public:
    // X11: the whole screen is read from `displayName` ($DISPLAY when empty), the display the
    // desktop's primary screen is on.
    DesktopScreenshotTool(Clipboard& clipboard, SelectionCommand selectionCommand, std::string displayName = {});
    DesktopScreenshotTool(Clipboard& clipboard, SelectionCommand selectionCommand, FullScreenGrab grab);

    void take(ScreenshotArea area, std::function<void(ScreenshotOutcome)> finished) override;

private:
    void takeFullScreen(std::function<void(ScreenshotOutcome)> finished);
    void takeSelection(std::function<void(ScreenshotOutcome)> finished);
    struct Result {
        ScreenshotOutcome outcome;
        QByteArray png;
    };
    // Runs `work` on a new thread; back on the main thread, a successful picture goes to the
    // clipboard, then `finished` hears the outcome.
    void runDetached(const char* name, std::function<void(ScreenshotOutcome)> finished,
                     std::function<void(Result&)> work);

    Clipboard& m_clipboard;
    SelectionCommand m_selectionCommand;
    FullScreenGrab m_grab;
};

}  // namespace ravu::platform
