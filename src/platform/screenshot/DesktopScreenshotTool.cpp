#include "platform/screenshot/DesktopScreenshotTool.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <mutex>

#include "platform/HostDesktop.h"
#include "platform/capture/ScreenCaptureSystem.h"
#include "platform/screenshot/X11ScreenGrab.h"

namespace ravu::platform {

namespace {

// The primary screen, in device pixels, read off the X server.
FullScreenGrab x11PrimaryScreen(std::string displayName) {
    return [displayName = std::move(displayName)]() -> std::function<QImage()> {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return {};
        const qreal ratio = screen->devicePixelRatio();
        const QRect area(screen->geometry().topLeft() * ratio, screen->geometry().size() * ratio);
        return [displayName, area] { return grabX11ScreenArea(displayName, area); };
    };
}

// The first shared display, from the capture (a running stream's newest picture, or a new one).
FullScreenGrab captureStill(ScreenCaptureSystem& capture) {
    return [&capture]() -> std::function<QImage()> {
        return [&capture] {
            auto still = capture.stillPicture(0);
            if (!still) return QImage();
            const StillPicture& picture = still.value();
            return QImage(picture.bgrx.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGB32)
                .copy();
        };
    };
}

}  // namespace

DesktopScreenshotTool::DesktopScreenshotTool(Clipboard& clipboard, SelectionCommand selectionCommand,
                                             std::string displayName)
    : DesktopScreenshotTool(clipboard, std::move(selectionCommand), x11PrimaryScreen(std::move(displayName))) {}

DesktopScreenshotTool::DesktopScreenshotTool(Clipboard& clipboard, SelectionCommand selectionCommand,
                                             FullScreenGrab grab)
    : m_clipboard(clipboard), m_selectionCommand(std::move(selectionCommand)), m_grab(std::move(grab)) {}

void DesktopScreenshotTool::take(ScreenshotArea area, std::function<void(ScreenshotOutcome)> finished) {
    if (area == ScreenshotArea::fullScreen) {
        takeFullScreen(std::move(finished));
    } else {
        takeSelection(std::move(finished));
    }
}

// Reading the screen is a round trip of megabytes and encoding it as PNG takes tens of
// milliseconds: neither happens on the main thread.
void DesktopScreenshotTool::takeFullScreen(std::function<void(ScreenshotOutcome)> finished) {
    std::function<QImage()> read = m_grab();
    if (!read) {
        QMetaObject::invokeMethod(
            this, [finished] { finished(ScreenshotToolFailedToStart{"no screen to capture"}); }, Qt::QueuedConnection);
        return;
    }
    runDetached("com.ravu.screenshot.full", std::move(finished), [read = std::move(read)](Result& result) {
        const QImage image = read();
        if (image.isNull()) {
            result.outcome = ScreenshotToolFailedToStart{"the screen could not be read"};
            return;
        }
        QBuffer buffer(&result.png);
        buffer.open(QIODevice::WriteOnly);
        result.outcome = ScreenshotToolExited{image.save(&buffer, "PNG") ? 0 : 1};
    });
}

void DesktopScreenshotTool::takeSelection(std::function<void(ScreenshotOutcome)> finished) {
    if (m_selectionCommand.program.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [finished] {
                finished(ScreenshotToolFailedToStart{"picking an area of the screen is not available here"});
            },
            Qt::QueuedConnection);
        return;
    }
    runDetached("com.ravu.screenshot.select", std::move(finished), [command = m_selectionCommand](Result& result) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(command.program, command.arguments, QIODevice::ReadOnly);
        if (!process.waitForStarted(-1)) {
            result.outcome = ScreenshotToolFailedToStart{process.errorString().toStdString()};
            return;
        }
        // The user may take as long as they like to pick the area.
        process.waitForFinished(-1);
        result.png = process.readAllStandardOutput();
        const bool exited = process.exitStatus() == QProcess::NormalExit;
        result.outcome = ScreenshotToolExited{exited ? process.exitCode() : -1};
    });
}

void DesktopScreenshotTool::runDetached(const char* name, std::function<void(ScreenshotOutcome)> finished,
                                        std::function<void(Result&)> work) {
    // The result crosses from the worker to the main thread under a lock of its own, so the
    // hand-off does not rest on Qt's event queue alone (which ThreadSanitizer cannot see into).
    struct Handoff {
        std::mutex mutex;
        Result result;
    };
    auto handoff = std::make_shared<Handoff>();
    QThread* thread = QThread::create([handoff, work = std::move(work)] {
        Result result;
        work(result);
        const std::lock_guard lock(handoff->mutex);
        handoff->result = std::move(result);
    });
    thread->setObjectName(QString::fromLatin1(name));
    // A queued connection with this tool as context: dropped safely if the tool goes first.
    connect(thread, &QThread::finished, this, [this, handoff, finished = std::move(finished)] {
        Result result;
        {
            const std::lock_guard lock(handoff->mutex);
            result = std::move(handoff->result);
        }
        const auto* exited = std::get_if<ScreenshotToolExited>(&result.outcome);
        if (exited && exited->status == 0 && !result.png.isEmpty()) {
            m_clipboard.setPngImage(std::vector<std::uint8_t>(result.png.begin(), result.png.end()));
        }
        finished(result.outcome);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

std::unique_ptr<ScreenshotTool> makeScreenshotTool(Clipboard& clipboard, ScreenCaptureSystem& capture,
                                                   const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal) {
        return std::make_unique<DesktopScreenshotTool>(clipboard, SelectionCommand{}, captureStill(capture));
    }
    return std::make_unique<DesktopScreenshotTool>(
        clipboard, SelectionCommand{QStringLiteral("/usr/bin/maim"), {QStringLiteral("-s")}});
}

}  // namespace ravu::platform
