#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/clipboard/QtClipboard.h"
#include "testing/EventLoopWait.h"

// Qt before Xlib: Xlib's macros (Status, Bool, None) break Qt's headers.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace ravu::platform {
namespace {

using testing::waitUntil;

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

// What another X client reads from the clipboard as `target`, or nothing when the owner refuses
// it. It asks on a thread of its own while this one answers as the owner.
std::optional<std::string> readByOtherClient(const char* target) {
    auto reading = std::async(std::launch::async, [target]() -> std::optional<std::string> {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return std::nullopt;
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(display, "RAVU_TEST_READ", False);
        XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, target, False),
                          property, window, CurrentTime);
        XFlush(display);
        std::optional<std::string> read;
        XEvent event;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the owner is another thread
                continue;
            }
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (event.xselection.property != None &&
                XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                                   &remaining, &data) == Success &&
                data != nullptr && format == 8) {
                read = std::string(reinterpret_cast<const char*>(data), count);
            }
            if (data != nullptr) XFree(data);
            break;
        }
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        return read;
    });
    waitUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return reading.get();
}

// Clipboard managers keep a secret out of their history by the hint beside the text.
TEST(QtClipboard, ASecretTextCarriesThePasswordManagerHintForOtherPrograms) {
    QtClipboard clipboard;
    clipboard.setText("ravu://pair?d=secret", TextSensitivity::Secret);
    EXPECT_EQ(readByOtherClient("UTF8_STRING"), "ravu://pair?d=secret");
    EXPECT_EQ(readByOtherClient("x-kde-passwordManagerHint"), "secret");

    clipboard.setText("a note", TextSensitivity::Ordinary);
    EXPECT_EQ(readByOtherClient("UTF8_STRING"), "a note");
    EXPECT_EQ(readByOtherClient("x-kde-passwordManagerHint"), std::nullopt);
}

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
