#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <string>

#include "platform/screenshot/ScreenshotTool.h"

namespace ravu::platform {

// The program that lets the user pick an area and writes it as PNG to its standard output. It is
// run directly with a fixed argument list, never through a shell.
struct SelectionCommand {
    QString program;
    QStringList arguments;
};

// Screenshots on an X11 desktop. Everything that waits (reading the screen, encoding it, the
// selection tool) runs on threads of its own. The whole screen is read from `displayName` ($DISPLAY
// when empty), the display the desktop's primary screen is on.
class DesktopScreenshotTool final : public QObject, public ScreenshotTool {
    Q_OBJECT
public:
    DesktopScreenshotTool(Clipboard& clipboard, SelectionCommand selectionCommand, std::string displayName = {});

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
    std::string m_displayName;
};

}  // namespace ravu::platform
