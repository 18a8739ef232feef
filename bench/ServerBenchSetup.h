#pragma once

// A real server on free loopback ports with its files in a temporary folder, driving an event
// sink that counts what reaches it and notes when. Shared by the server benchmarks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <optional>

#include "companion/permissions/PermissionMonitor.h"
#include "companion/server/RavuServer.h"
#include "companion/voice/engine/DictationEngine.h"
#include "core/support/AtomicFile.h"
#include "core/support/PreferencesStore.h"
#include "platform/events/X11EventSink.h"
#include "telemetry/RavuTelemetry.h"
#include "testing/DictationEngineStandIns.h"
#include "testing/InjectorStandIns.h"
#include "testing/PrivateXServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/discovery/RecordingServiceAdvertiser.h"
#include "testing/platform/power/FixedPowerSource.h"
#include "testing/platform/power/RecordingSleepInhibitor.h"
#include "testing/platform/session/RecordingLoginItem.h"
#include "testing/platform/workspace/FixedAccessProbe.h"

namespace ravu::bench {

using Clock = std::chrono::steady_clock;

// Counts pointer events as they are posted, told apart by where they come from, with the time of
// the last one; then hands them to `target` when there is one (the real desktop), else drops them.
class CountingEventSink final : public platform::EventSink {
public:
    explicit CountingEventSink(platform::EventSink* target = nullptr) : m_target(target) {}
    void post(const platform::HostEvent& event) override {
        if (const auto* mouse = std::get_if<platform::MouseEvent>(&event)) {
            // Absolute moves come from control frames, relative ones (which carry their delta)
            // from datagrams.
            ++(mouse->delta ? mouseEvents : absoluteMoves);
        }
        if (m_target) m_target->post(event);
        lastPost = Clock::now();
    }
    std::optional<Point> pointerLocation() override { return m_target ? m_target->pointerLocation() : Point{960, 540}; }
    void beginBatch() override {
        if (m_target) m_target->beginBatch();
    }
    void endBatch() override {
        if (m_target) m_target->endBatch();
    }

    std::uint64_t absoluteMoves = 0;
    std::uint64_t mouseEvents = 0;
    Clock::time_point lastPost;

private:
    platform::EventSink* m_target;
};

// The real X11 backend on an Xvfb of its own, for the runs that post to a desktop; no sink when
// the display did not come up.
struct PrivateDesktop {
    PrivateDesktop() {
        auto opened = platform::X11EventSink::open(display.name().c_str());
        if (auto* made = std::get_if<std::unique_ptr<platform::X11EventSink>>(&opened)) sink = std::move(*made);
    }

    testing::PrivateXServer display;
    std::unique_ptr<platform::X11EventSink> sink;
};

struct ServerBench {
    // Without streamers a "screenStart" must not come. Events go to `desktop` when given. Many
    // unproven sessions may wait at once, unless the benchmark asks for the product's limit.
    explicit ServerBench(ScreenStreamerFactory screenStreamers = {}, platform::EventSink* desktop = nullptr,
                         std::size_t maxUnprovenSessions = 1000)
        : events(desktop) {
        options.supportFolder = folder / "Ravu";
        options.tcpPort = 0;
        options.udpPort = 0;
        options.usbDaemonSocketPath = (folder / "usbmuxd").string();
        options.machineInfoFile = folder / "machine-info";
        options.maxUnprovenSessions = maxUnprovenSessions;
        server.emplace(dictation, permissions,
                       RavuServerServices{telemetry, preferences, standIns.backendsWith(events, clock), advertiser,
                                          std::move(screenStreamers), sleepInhibitor, powerSource},
                       options);
        server->start();
    }
    Bytes secret() const {
        const auto text = readWholeFile(options.supportFolder / "identity.json");
        return *decodeJsonText<PersistedHostIdentity>(*text).secretData();
    }

    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    testing::TemporaryFolder folder;
    RavuServerOptions options;
    PreferencesStore preferences{folder / "defaults.json"};
    RavuTelemetry telemetry{preferences, RavuTelemetry::Options{{.cacheDirectory = folder / "telemetry"}, HostFacts{}}};
    CountingEventSink events;
    SystemInputClock clock;
    testing::InjectorStandIns standIns;
    platform::RecordingServiceAdvertiser advertiser;
    platform::RecordingSleepInhibitor sleepInhibitor;
    platform::FixedPowerSource powerSource;
    testing::ScriptedDictation speech;  // no model: dictation plays no part here
    DictationEngine& dictation = speech.engine();
    platform::FixedAccessProbe access;
    platform::RecordingLoginItem loginItem;
    PermissionMonitor permissions{access, loginItem, preferences};
    std::optional<RavuServer> server;
};

// The application object the server's sockets need, made once per benchmark program.
inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace ravu::bench
