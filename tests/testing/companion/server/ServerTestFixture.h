#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/RavuServer.h"
#include "companion/voice/engine/DictationEngine.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"
#include "core/support/AtomicFile.h"
#include "core/support/PreferencesStore.h"
#include "telemetry/QueuedPostHogEvent.h"
#include "telemetry/RavuTelemetry.h"
#include "testing/DictationEngineStandIns.h"
#include "testing/InjectorStandIns.h"
#include "testing/ManualInputClock.h"
#include "testing/TemporaryFolder.h"
#include "testing/companion/network/FakeUsbMuxDaemon.h"
#include "testing/companion/server/ScreenTestSupport.h"
#include "testing/companion/server/TestClient.h"
#include "testing/platform/discovery/RecordingServiceAdvertiser.h"
#include "testing/platform/events/RecordingEventSink.h"
#include "testing/platform/power/FixedPowerSource.h"
#include "testing/platform/power/RecordingSleepInhibitor.h"
#include "testing/platform/session/RecordingLoginItem.h"
#include "testing/platform/workspace/FixedAccessProbe.h"

namespace ravu::testing {

using namespace std::chrono_literals;

// Events the telemetry recorded, oldest first.
inline std::vector<RavuDiagnosticEntry> recordedEvents(RavuTelemetry& telemetry) {
    std::promise<std::vector<RavuDiagnosticEntry>> entries;
    telemetry.recentDiagnostics(200,
                                [&](std::vector<RavuDiagnosticEntry> found) { entries.set_value(std::move(found)); });
    return entries.get_future().get();
}

// The analytics queue as the worker last wrote it, once everything asked before has run.
inline std::vector<QueuedPostHogEvent> queuedEvents(RavuTelemetry& telemetry, const std::filesystem::path& cache) {
    std::promise<void> settled;
    telemetry.afterPendingWork([&] { settled.set_value(); });
    settled.get_future().wait();
    std::vector<QueuedPostHogEvent> events;
    const auto text = readWholeFile(cache / "posthog_queue.json");
    if (!text) return events;
    for (const auto& entry : parseJson(*text)) events.push_back(decodeJson<QueuedPostHogEvent>(entry, CodingPath{}));
    return events;
}

inline std::vector<std::string> recordedEventNames(RavuTelemetry& telemetry) {
    std::vector<std::string> names;
    for (const auto& entry : recordedEvents(telemetry)) names.push_back(entry.event);
    return names;
}

// A server on free loopback ports with its files in a temporary folder, driving the recording
// event backend on a manual clock.
struct ServerFixture {
    explicit ServerFixture(std::function<void(RavuServerOptions&)> adjust = {}) {
        options.supportFolder = folder / "Ravu";
        options.tcpPort = 0;
        options.udpPort = 0;
        options.usbDaemonSocketPath = (folder / "usbmuxd").string();
        options.machineInfoFile = folder / "machine-info";
        if (adjust) adjust(options);
        usbDaemon = std::make_unique<test::FakeUsbMuxDaemon>(options.usbDaemonSocketPath);
    }

    // The server, on the fixture's dictation engine unless given another.
    RavuServer& make(DictationEngine* engine = nullptr) {
        server.emplace(
            engine ? *engine : dictation, permissions,
            RavuServerServices{telemetry, preferences, standIns.backendsWith(events, *clockInUse, clipboardInUse),
                               advertiser, screenStreamers, *sleepInhibitorInUse, *powerSourceInUse},
            options);
        return *server;
    }
    RavuServer& started() {
        make().start();
        return *server;
    }
    PersistedHostIdentity identity() const {
        return decodeJsonText<PersistedHostIdentity>(*readWholeFile(options.supportFolder / "identity.json"));
    }
    Bytes secret() const { return *identity().secretData(); }
    TestClient& connect() {
        clients.push_back(std::make_unique<TestClient>(server->tcpPort(), secret()));
        return *clients.back();
    }
    // A connection once the server has accepted it: its unproven timeout runs on the clock from then.
    TestClient& connectAccepted() {
        const std::size_t timers = clock.pendingTimers();
        TestClient& client = connect();
        if (!spinUntil([&] { return clock.pendingTimers() > timers; })) std::abort();
        return client;
    }
    // A device attached by USB: the client on the device side of its tunnel, after the
    // unasked pairing frame, which is handed back in `autoPair`.
    TestClient& connectUSB(std::int64_t deviceID, Bytes* autoPair = nullptr) {
        if (!spinUntil([&] { return usbDaemon->listenerCount() > 0; })) std::abort();
        usbDaemon->attach(deviceID);
        const auto device = usbDaemon->tunnels().next();
        if (!device) std::abort();
        clients.push_back(std::make_unique<TestClient>(*device, secret()));
        TestClient& client = *clients.back();
        const auto header = client.take(8);
        if (!header) std::abort();
        const std::uint32_t length = (std::uint32_t{(*header)[4]} << 24) | (std::uint32_t{(*header)[5]} << 16) |
                                     (std::uint32_t{(*header)[6]} << 8) | (*header)[7];
        const auto body = client.take(length);
        if (!body) std::abort();
        if (autoPair) *autoPair = concatBytes(*header, *body);
        return client;
    }
    std::vector<platform::KeyStroke> keyStrokes() const { return events.eventsOf<platform::KeyStroke>(); }
    // Whether the last event for the key (or the left button) put it down.
    bool isDown(std::uint16_t macKeyCode) const {
        bool down = false;
        for (const auto& stroke : keyStrokes()) {
            if (stroke.macKeyCode == macKeyCode && !stroke.flagsChanged) down = stroke.isDown;
        }
        return down;
    }
    bool leftButtonDown() const {
        bool down = false;
        for (const auto& mouse : events.eventsOf<platform::MouseEvent>()) {
            if (mouse.type == platform::MouseEventType::leftDown) down = true;
            if (mouse.type == platform::MouseEventType::leftUp) down = false;
        }
        return down;
    }

    TemporaryFolder folder;
    RavuServerOptions options;
    PreferencesStore preferences{folder / "defaults.json"};
    // Files written after every change, so a test can read what was queued.
    RavuTelemetry telemetry{
        preferences,
        RavuTelemetry::Options{{.cacheDirectory = folder / "telemetry", .fileWriteInterval = 0ms}, HostFacts{}}};
    platform::RecordingEventSink events;
    ManualInputClock clock;
    InjectorStandIns standIns;
    platform::RecordingServiceAdvertiser advertiser;
    platform::RecordingSleepInhibitor sleepInhibitor;
    platform::FixedPowerSource powerSource;
    // What the server is made with; a test may point these at real backends first.
    platform::SleepInhibitor* sleepInhibitorInUse = &sleepInhibitor;
    platform::PowerSource* powerSourceInUse = &powerSource;
    InputClock* clockInUse = &clock;
    platform::Clipboard* clipboardInUse = nullptr;  // the in-memory one
    ScriptedDictation speech;                       // no model, and a hub that has none: every load fails, as offline
    DictationEngine& dictation = speech.engine();
    // What a "screenStart" streams; a test may put its own capture in before make().
    platform::SyntheticScreenCapture screenCapture;
    ScreenStreamerFactory screenStreamers = softwareStreamers(screenCapture, kNoStillRepeats);
    platform::FixedAccessProbe access;
    platform::RecordingLoginItem loginItem;
    PermissionMonitor permissions{access, loginItem, preferences};
    std::optional<RavuServer> server;
    std::unique_ptr<test::FakeUsbMuxDaemon> usbDaemon;
    std::vector<std::unique_ptr<TestClient>> clients;
};

}  // namespace ravu::testing
