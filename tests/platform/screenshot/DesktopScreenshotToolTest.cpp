#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <optional>

#include "platform/clipboard/QtClipboard.h"
#include "platform/screenshot/DesktopScreenshotTool.h"
#include "testing/PrivateXServer.h"

namespace ravu::platform {
namespace {

// Runs the event loop until the tool reports, or fails the test after a generous limit.
std::optional<ScreenshotOutcome> takeAndWait(ScreenshotTool& tool, ScreenshotArea area) {
    std::optional<ScreenshotOutcome> outcome;
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.take(area, [&](ScreenshotOutcome result) {
        outcome = std::move(result);
        loop.quit();
    });
    const bool calledInside = outcome.has_value();
    if (!outcome) loop.exec();
    EXPECT_FALSE(calledInside) << "the outcome must come later, not inside take()";
    return outcome;
}

QImage clipboardImage() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(QStringLiteral("image/png"))) return {};
    return QImage::fromData(mime->data(QStringLiteral("image/png")), "PNG");
}

// ThreadSanitizer (as shipped with GCC 12) takes the vfork-style child that QProcess starts with
// clone(CLONE_VM) for a fork of the whole process: run in the shared memory, its bookkeeping turns
// off tracking for the spawning thread, so later reports are false, and the next thread started
// kills the test. Tests that run a program are left to the other builds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCannotRunProgramsUnderThreadSanitizer = true;
#else
constexpr bool kCannotRunProgramsUnderThreadSanitizer = false;
#endif

int exitStatus(const std::optional<ScreenshotOutcome>& outcome) {
    const auto* exited = outcome ? std::get_if<ScreenshotToolExited>(&*outcome) : nullptr;
    return exited ? exited->status : -1000;
}

TEST(DesktopScreenshotTool, FullScreenLandsOnTheClipboardAsAnImageOfTheScreensSize) {
    QtClipboard clipboard;
    DesktopScreenshotTool tool(clipboard, SelectionCommand{QStringLiteral("/bin/false"), {}});
    const auto countBefore = clipboard.changeCount();

    const auto outcome = takeAndWait(tool, ScreenshotArea::fullScreen);

    EXPECT_EQ(exitStatus(outcome), 0);
    EXPECT_EQ(clipboard.changeCount(), countBefore + 1);
    const QImage image = clipboardImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(),
              QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio());
}

// Reading the screen waits for the X server, the main thread does not: while the server is frozen,
// take() returns, the event loop runs on and nothing is reported; the picture, of that server's
// screen, comes once the server answers again.
TEST(DesktopScreenshotTool, FullScreenIsReadOffTheMainThread) {
    const ravu::testing::PrivateXServer server;
    ASSERT_TRUE(server.started());
    QtClipboard clipboard;
    DesktopScreenshotTool tool(clipboard, SelectionCommand{QStringLiteral("/bin/false"), {}}, server.name());
    server.setFrozen(true);
    std::optional<ScreenshotOutcome> outcome;
    QEventLoop loop;
    tool.take(ScreenshotArea::fullScreen, [&](ScreenshotOutcome result) {
        outcome = std::move(result);
        loop.quit();
    });
    bool ranOn = false;
    QTimer::singleShot(300, &loop, [&] {
        ranOn = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(ranOn);
    EXPECT_FALSE(outcome.has_value()) << "nothing can be read from a frozen server";

    server.setFrozen(false);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!outcome) loop.exec();
    EXPECT_EQ(exitStatus(outcome), 0);
    EXPECT_EQ(clipboard.changeCount(), 1);
    EXPECT_EQ(clipboardImage().size(), QSize(1920, 1080));
}

// The selection tool waits for the user, so these run other programs in its place, through the
// same path: a real tool that prints a PNG, tools that fail or print nothing, one that is missing.
TEST(DesktopScreenshotTool, SelectionToolOutcomes) {
    if (kCannotRunProgramsUnderThreadSanitizer) GTEST_SKIP() << "QProcess cannot be traced by ThreadSanitizer";
    const struct Case {
        const char* name;
        SelectionCommand command;
        int expectedStatus;  // -1000: could not start
        bool copiesPicture;
    } cases[] = {
        {"prints a picture", {QStringLiteral("/usr/bin/maim"), {QStringLiteral("--hidecursor")}}, 0, true},
        {"fails", {QStringLiteral("/bin/false"), {}}, 1, false},
        {"prints nothing", {QStringLiteral("/bin/true"), {}}, 0, false},
        {"crashes", {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}}, -1, false},
        {"missing", {QStringLiteral("/nonexistent/ravu-screenshot-tool"), {}}, -1000, false},
    };
    for (const Case& c : cases) {
        QtClipboard clipboard;
        DesktopScreenshotTool tool(clipboard, c.command);

        const auto outcome = takeAndWait(tool, ScreenshotArea::selection);

        ASSERT_TRUE(outcome) << c.name;
        if (c.expectedStatus == -1000) {
            const auto* failed = std::get_if<ScreenshotToolFailedToStart>(&*outcome);
            ASSERT_NE(failed, nullptr) << c.name;
            EXPECT_FALSE(failed->description.empty()) << c.name;
        } else {
            EXPECT_EQ(exitStatus(outcome), c.expectedStatus) << c.name;
        }
        EXPECT_EQ(clipboard.changeCount(), c.copiesPicture ? 1 : 0) << c.name;
        if (c.copiesPicture) {
            EXPECT_EQ(clipboardImage().size(), QGuiApplication::primaryScreen()->size()) << c.name;
        }
    }
}

TEST(DesktopScreenshotTool, DestroyedToolReportsNothing) {
    if (kCannotRunProgramsUnderThreadSanitizer) GTEST_SKIP() << "QProcess cannot be traced by ThreadSanitizer";
    QtClipboard clipboard;
    bool reported = false;
    {
        DesktopScreenshotTool tool(clipboard, SelectionCommand{QStringLiteral("/bin/true"), {}});
        tool.take(ScreenshotArea::selection, [&](ScreenshotOutcome) { reported = true; });
    }
    // Let the worker end and its queued report be dropped.
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace ravu::platform
