// One pointer-move datagram through the input injector into the recording backend: the work done
// in the UDP receive callback for every pointer sample.

#include <benchmark/benchmark.h>

#include "companion/input/InputInjector.h"
#include "testing/platform/clipboard/InMemoryClipboard.h"
#include "testing/platform/displays/FixedDisplayList.h"
#include "testing/platform/events/RecordingEventSink.h"
#include "testing/platform/power/RecordingUserActivity.h"
#include "testing/platform/preferences/InMemorySystemPreferences.h"
#include "testing/platform/screenshot/RecordingScreenshotTool.h"
#include "testing/platform/workspace/RecordingWorkspace.h"

namespace {

void pointerMoveDatagram(benchmark::State& state) {
    ravu::platform::RecordingEventSink events;
    ravu::platform::FixedDisplayList displays{{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}}};
    ravu::platform::RecordingUserActivity userActivity;
    ravu::SystemInputClock clock;
    ravu::platform::InMemoryClipboard clipboard;
    ravu::platform::RecordingScreenshotTool screenshots{clipboard};
    ravu::platform::RecordingWorkspace workspace;
    ravu::platform::InMemorySystemPreferences systemPreferences;
    ravu::InputInjector injector(
        {}, {events, displays, userActivity, clock, clipboard, screenshots, workspace, systemPreferences});
    events.setPointerLocation(ravu::Point{960, 540});
    // Back and forth, so the pointer stays inside the displays.
    const ravu::RavuDatagram moves[2] = {ravu::RavuDatagram::pointerMove(3.5f, -1.25f),
                                         ravu::RavuDatagram::pointerMove(-3.5f, 1.25f)};
    std::size_t index = 0;
    for (auto _ : state) {
        injector.handleDatagram(moves[index & 1]);
        if (++index % 4096 == 0) events.clear();  // keep the record from growing without bound
    }
    benchmark::DoNotOptimize(events.events().size());
}
BENCHMARK(pointerMoveDatagram);

}  // namespace

BENCHMARK_MAIN();
