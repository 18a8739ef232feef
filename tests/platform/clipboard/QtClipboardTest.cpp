#include <gtest/gtest.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/clipboard/QtClipboard.h"

// Qt before Xlib: Xlib's macros (Status, Bool, None) break Qt's headers.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace ravu::platform {
namespace {

bool waitUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Another X client that takes the clipboard, as any other program copying something would.
class OtherClipboardOwner {
public:
    OtherClipboardOwner() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    }
    ~OtherClipboardOwner() {
        if (!m_display) return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    bool open() const { return m_display != nullptr; }
    void takeClipboard() {
        XSetSelectionOwner(m_display, XInternAtom(m_display, "CLIPBOARD", False), m_window, CurrentTime);
        XFlush(m_display);
    }

private:
    Display* m_display;
    Window m_window = 0;
};

TEST(QtClipboard, OwnWritesCountOnceAndOfferThePng) {
    QtClipboard clipboard;
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};

    clipboard.setPngImage(png);
    EXPECT_EQ(clipboard.changeCount(), 1);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data(QStringLiteral("image/png")), QByteArray("\x89PNG\x01\x02\x03", 7));

    clipboard.setPngImage(png);
    EXPECT_EQ(clipboard.changeCount(), 2);
}

TEST(QtClipboard, CountsChangesByOtherPrograms) {
    QtClipboard clipboard;
    clipboard.setPngImage({1});
    auto other = std::make_unique<OtherClipboardOwner>();
    ASSERT_TRUE(other->open());

    // X timestamps count milliseconds, and Qt only hears of an owner that came strictly after
    // its own: a person copying elsewhere is never that quick.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    other->takeClipboard();
    EXPECT_TRUE(waitUntil([&] { return clipboard.changeCount() == 2; })) << clipboard.changeCount();

    // The owner going away empties the clipboard: a change too.
    other.reset();
    EXPECT_TRUE(waitUntil([&] { return clipboard.changeCount() == 3; })) << clipboard.changeCount();
}

TEST(QtClipboard, IgnoresThePrimarySelection) {
    QtClipboard clipboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("selected"), QClipboard::Selection);
    QCoreApplication::processEvents();
    EXPECT_EQ(clipboard.changeCount(), 0);
}

}  // namespace
}  // namespace ravu::platform
