// The X11 path's input latency, beside the Wayland one of bench/screen_portal: wall time from a
// pointer-move datagram handed to the injector (with its X11 backend, XTEST) to the motion event a
// window on the display receives, beside XTestFakeRelativeMotionEvent called straight. Needs
// $DISPLAY (scripts/with-xvfb gives one).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>

#include "RatioReporter.h"
#include "companion/input/InputInjector.h"
#include "platform/events/X11EventSink.h"
#include "testing/InjectorStandIns.h"
// clang-format off
// Qt before the X11 headers, whose macros (None, Bool, Status) break Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <poll.h>

namespace {

// A window over the whole screen that hears the pointer's motion, on a connection of its own.
class MotionWindow {
public:
    MotionWindow() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        const int screen = DefaultScreen(m_display);
        m_width = DisplayWidth(m_display, screen);
        m_height = DisplayHeight(m_display, screen);
        const Window window =
            XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, static_cast<unsigned>(m_width),
                                static_cast<unsigned>(m_height), 0, 0, 0);
        XSelectInput(m_display, window, PointerMotionMask | StructureNotifyMask);
        XMapWindow(m_display, window);
        XEvent event;
        do {
            XNextEvent(m_display, &event);
        } while (event.type != MapNotify);
        m_ready = true;
    }
    ~MotionWindow() {
        if (m_display) XCloseDisplay(m_display);
    }
    bool ready() const { return m_ready; }
    Display* display() const { return m_display; }
    ravu::Rect screen() const { return {0, 0, double(m_width), double(m_height)}; }

private:
    Display* m_display;
    int m_width = 0;
    int m_height = 0;
    bool m_ready = false;
};

// The window's next motion event; false when none came in time.
bool awaitMotion(MotionWindow& window) {
    Display* display = window.display();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MotionNotify) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    }
}

bool readyOnDisplay(benchmark::State& state, const MotionWindow& window) {
    if (!window.ready()) {
        state.SkipWithError("no X display: run through scripts/with-xvfb");
        return false;
    }
    return true;
}

void pointerLatencyThroughOurs(benchmark::State& state) {
    MotionWindow window;
    if (!readyOnDisplay(state, window)) return;
    auto opened = ravu::platform::X11EventSink::open();
    auto* events = std::get_if<std::unique_ptr<ravu::platform::X11EventSink>>(&opened);
    if (!events) return state.SkipWithError("no XTEST");
    ravu::testing::InjectorStandIns standIns;
    standIns.displays.setDisplays({window.screen()});
    ravu::SystemInputClock clock;
    ravu::InputInjector injector({}, standIns.backendsWith(**events, clock));
    injector.performAbsolutePointer({0.5, 0.5, 0, ravu::AbsolutePointerAction::Action::move});
    awaitMotion(window);
    float dx = 5;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        injector.handleDatagram(ravu::RavuDatagram::pointerMove(dx, 0));
        if (!awaitMotion(window)) return state.SkipWithError("the window saw no motion");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        dx = -dx;
    }
}

void pointerLatencyThroughXTest(benchmark::State& state) {
    MotionWindow window;
    if (!readyOnDisplay(state, window)) return;
    Display* display = XOpenDisplay(nullptr);
    int dx = 5;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        XTestFakeRelativeMotionEvent(display, dx, 0, CurrentTime);
        XFlush(display);
        if (!awaitMotion(window)) return state.SkipWithError("the window saw no motion");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        dx = -dx;
    }
    XCloseDisplay(display);
}

void perEvent(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
}

BENCHMARK(pointerLatencyThroughOurs)->Name("pointerLatency/ours")->Apply(perEvent);
BENCHMARK(pointerLatencyThroughXTest)->Name("pointerLatency/reference")->Apply(perEvent);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return ravu::bench::runWithRatios(argc, argv);
}
