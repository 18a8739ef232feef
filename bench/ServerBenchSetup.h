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
#include "telemetry/RavuTelemetry.h"
#include "testing/DictationEngineStandIns.h"
#include "testing/InjectorStandIns.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/discovery/RecordingServiceAdvertiser.h"
#include "testing/platform/power/FixedPowerSource.h"
#include "testing/platform/power/RecordingSleepInhibitor.h"
#include "testing/platform/session/RecordingLoginItem.h"
#include "testing/platform/workspace/FixedAccessProbe.h"

namespace ravu::bench {

using Clock = std::chrono::steady_clock;

// Counts pointer events as they are posted, told apart by where they go, with the time of the
// last one.
class CountingEventSink final : public platform::EventSink {
public:
    void post(const platform::HostEvent& event) override {
        if (const auto* mouse = std::get_if<platform::MouseEvent>(&event)) {
            // Absolute moves to the left quarter come from control frames; relative moves stay
            // near the middle, where the pointer is reported.
            ++(mouse->location.x < kFrameMoveLimit ? absoluteMoves : mouseEvents);
        }
        lastPost = Clock::now();
    }
    std::optional<Point> pointerLocation() override { return Point{960, 540}; }

    static constexpr double kFrameMoveLimit = 700;
    std::uint64_t absoluteMoves = 0;
    std::uint64_t mouseEvents = 0;
    Clock::time_point lastPost;
};

struct ServerBench {
    // Without streamers a "screenStart" must not come.
    explicit ServerBench(ScreenStreamerFactory screenStreamers = {}) {
        options.supportFolder = folder / "Ravu";
        options.tcpPort = 0;
        options.udpPort = 0;
        options.usbDaemonSocketPath = (folder / "usbmuxd").string();
        options.machineInfoFile = folder / "machine-info";
        options.maxUnprovenSessions = 1000;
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
