// End to end on a display of its own: a pointer-move datagram and a key-press control frame sent
// to a real server that posts to the real X11 backend, timed from the send to the moment an X
// client sees the motion or the key press. The reference is a plain XTEST call from a client of
// its own, timed the same way by the same X client; the two alternate, so they share the load.

// clang-format off
// The server's headers (Qt) before the X11 headers, whose macros (None, Bool, Status) break Qt's.
#include <benchmark/benchmark.h>
#include "ServerBenchSetup.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuDatagram.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <netinet/tcp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using ravu::bench::Clock;
using ravu::bench::ServerBench;

std::int64_t nanosNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A window over the whole screen with the keyboard focus, read on a thread of its own: notes the
// time of every motion and key press it sees.
class XObserver {
public:
    explicit XObserver(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
        const int screen = DefaultScreen(m_display);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, DisplayWidth(m_display, screen),
                                       DisplayHeight(m_display, screen), 0, 0, 0);
        XSelectInput(m_display, m_window, PointerMotionMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do {
            XNextEvent(m_display, &event);
        } while (event.type != MapNotify);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
    }
    ~XObserver() {
        m_running = false;
        // A client event to its own window wakes the reading thread.
        XEvent wake{};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = m_window;
        wake.xclient.format = 32;
        Display* waker = XOpenDisplay(DisplayString(m_display));
        XSendEvent(waker, m_window, False, 0, &wake);
        XCloseDisplay(waker);
        m_thread.join();
        XCloseDisplay(m_display);
    }

    std::uint64_t motions() const { return m_motions.load(std::memory_order_acquire); }
    std::uint64_t keyPresses() const { return m_keyPresses.load(std::memory_order_acquire); }
    std::uint64_t keyReleases() const { return m_keyReleases.load(std::memory_order_acquire); }
    std::int64_t lastSeenNanos() const { return m_lastSeen.load(std::memory_order_acquire); }

private:
    void run() {
        while (m_running) {
            XEvent event;
            XNextEvent(m_display, &event);
            m_lastSeen.store(nanosNow(), std::memory_order_release);
            if (event.type == MotionNotify) m_motions.fetch_add(1, std::memory_order_release);
            if (event.type == KeyPress) m_keyPresses.fetch_add(1, std::memory_order_release);
            if (event.type == KeyRelease) m_keyReleases.fetch_add(1, std::memory_order_release);
        }
    }

    Display* m_display;
    Window m_window = 0;
    std::atomic<bool> m_running{true};
    std::atomic<std::uint64_t> m_motions{0};
    std::atomic<std::uint64_t> m_keyPresses{0};
    std::atomic<std::uint64_t> m_keyReleases{0};
    std::atomic<std::int64_t> m_lastSeen{0};
    std::thread m_thread;
};

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

struct Figures {
    double moveMicros = 0;
    double moveReferenceMicros = 0;
    double keyMicros = 0;
    double keyReferenceMicros = 0;
};
Figures& figures() {
    static Figures measured;
    return measured;
}

// Runs the server's loop until `seen` grows past `before`; the microseconds from `sentNanos` to
// the observer's sighting, or none when nothing came within a second.
template <class Seen>
std::optional<double> untilSeen(const XObserver& observer, Seen seen, std::uint64_t before, std::int64_t sentNanos) {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (seen() <= before) {
        if (Clock::now() > deadline) return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return static_cast<double>(observer.lastSeenNanos() - sentNanos) / 1000.0;
}

void endToEndOnXvfb(benchmark::State& state) {
    ravu::bench::application();
    ravu::bench::PrivateDesktop desktop;
    if (!desktop.sink) return state.SkipWithError("no private Xvfb");
    const std::string& display = desktop.display.name();
    XObserver observer(display);
    ServerBench bench({}, desktop.sink.get());
    const ravu::RavuCipher cipher(bench.secret());

    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const auto udpAddress = ServerBench::loopback(bench.server->udpPort());
    ::connect(udp, reinterpret_cast<const sockaddr*>(&udpAddress), sizeof udpAddress);
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto tcpAddress = ServerBench::loopback(bench.server->tcpPort());
    ::connect(tcp, reinterpret_cast<const sockaddr*>(&tcpAddress), sizeof tcpAddress);
    const int nodelay = 1;
    ::setsockopt(tcp, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);

    Display* reference = XOpenDisplay(display.c_str());
    const KeyCode keyA = XKeysymToKeycode(reference, XK_a);
    // Both paths start with the pointer in the middle and move it back and forth.
    XTestFakeMotionEvent(reference, -1, 960, 540, CurrentTime);
    XSync(reference, False);

    std::vector<double> moves, moveReferences, keys, keyReferences, released;
    const auto motions = [&] { return observer.motions(); };
    const auto presses = [&] { return observer.keyPresses(); };
    const auto releases = [&] { return observer.keyReleases(); };
    int direction = 1;
    const auto note = [&state](std::vector<double>& samples, std::optional<double> micros, const char* what) {
        if (micros) return samples.push_back(*micros), true;
        state.SkipWithError(what);
        return false;
    };
    for (auto _ : state) {
        direction = -direction;
        std::uint64_t before = observer.motions();
        std::int64_t sent = nanosNow();
        XTestFakeMotionEvent(reference, -1, 960 + 4 * direction, 540, CurrentTime);
        XFlush(reference);
        if (!note(moveReferences, untilSeen(observer, motions, before, sent), "no motion from XTEST")) break;

        before = observer.motions();
        const ravu::Bytes box = cipher.seal(ravu::RavuDatagram::pointerMove(3.2f * direction, 0).encode());
        sent = nanosNow();
        ::send(udp, box.data(), box.size(), 0);
        if (!note(moves, untilSeen(observer, motions, before, sent), "no motion from the datagram")) break;

        before = observer.keyPresses();
        sent = nanosNow();
        XTestFakeKeyEvent(reference, keyA, True, CurrentTime);
        XFlush(reference);
        if (!note(keyReferences, untilSeen(observer, presses, before, sent), "no key press from XTEST")) break;
        before = observer.keyReleases();
        XTestFakeKeyEvent(reference, keyA, False, CurrentTime);
        XFlush(reference);
        // Let go before the next press, which would otherwise find the key still down.
        if (!note(released, untilSeen(observer, releases, before, sent), "no key release from XTEST")) break;

        before = observer.keyPresses();
        const ravu::Bytes press = ravu::RavuFrameCodec::encode(ravu::msg::KeyEvent{{"a", true, {}, false}}, cipher);
        const ravu::Bytes release = ravu::RavuFrameCodec::encode(ravu::msg::KeyEvent{{"a", false, {}, false}}, cipher);
        sent = nanosNow();
        ::send(tcp, press.data(), press.size(), MSG_NOSIGNAL);
        if (!note(keys, untilSeen(observer, presses, before, sent), "no key press from the control frame")) break;
        before = observer.keyReleases();
        ::send(tcp, release.data(), release.size(), MSG_NOSIGNAL);
        if (!note(released, untilSeen(observer, releases, before, sent), "no key release from the frame")) break;
    }
    XCloseDisplay(reference);
    ::close(tcp);
    ::close(udp);
    Figures& measured = figures();
    measured = {median(moves), median(moveReferences), median(keys), median(keyReferences)};
    state.counters["move_us"] = measured.moveMicros;
    state.counters["move_xtest_us"] = measured.moveReferenceMicros;
    state.counters["key_us"] = measured.keyMicros;
    state.counters["key_xtest_us"] = measured.keyReferenceMicros;
}
BENCHMARK(endToEndOnXvfb)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const Figures& measured = figures();
    std::printf("end to end, seen by an X client (medians): pointer move %.1f us vs %.1f us plain XTEST, ratio %.2f\n",
                measured.moveMicros, measured.moveReferenceMicros, measured.moveMicros / measured.moveReferenceMicros);
    std::printf("end to end, seen by an X client (medians): key press %.1f us vs %.1f us plain XTEST, ratio %.2f\n",
                measured.keyMicros, measured.keyReferenceMicros, measured.keyMicros / measured.keyReferenceMicros);
    benchmark::Shutdown();
    return 0;
}
