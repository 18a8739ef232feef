#pragma once

#include <QQuickItem>
#include <optional>
#include <string>

#include "companion/ui/AppearanceSetting.h"
#include "companion/ui/DesktopColorScheme.h"
#include "companion/ui/DictationPanel.h"
#include "companion/ui/DiscoveryStatus.h"
#include "companion/ui/PairingCodeReveal.h"
#include "companion/ui/PairingLink.h"
#include "companion/ui/PowerModeChoice.h"
#include "companion/ui/ServerSettings.h"
#include "companion/ui/ShellActions.h"
#include "companion/ui/SpeechEngineStatus.h"
#include "companion/ui/TrackpadChoices.h"
#include "companion/voice/polish/LlamaPolishPrompt.h"
#include "companion/voice/polish/LocalLLMPolisher.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/support/Curve25519.h"
#include "testing/ManualShellClock.h"
#include "testing/QmlScene.h"
#include "testing/SmallDisk.h"
#include "testing/TinyChatModel.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu::testing {

// A device that asks to pair over the network instead of scanning the code.
class PairingDevice {
public:
    PairingDevice(std::uint16_t port, std::string name)
        : m_connection(port, Bytes(32)),
          m_key(Curve25519PrivateKey::generate()),
          m_request(
              PairRequest::make(Uuid::random(), std::move(name), ClientPlatform::iPhone, m_key.publicKey().raw())) {}

    void ask() { m_connection.sendRaw(RavuPairingHandshake::encodeFrame(pairing::Request{m_request})); }

    // The server's answer, once it comes.
    std::optional<RavuPairingMessage> answer() {
        const auto header = m_connection.take(RavuPairingHandshake::kHeaderLength);
        if (!header) return std::nullopt;
        // The magic, then the body's length as a control frame writes it.
        const auto length = RavuFrameCodec::readFrameLength(ByteView(*header).subspan(4));
        const auto body = m_connection.take(static_cast<std::size_t>(length));
        if (!body) return std::nullopt;
        return RavuPairingHandshake::decodePayload(*body);
    }
    RavuPairingPayload open(const PairApproved& approval) const {
        return RavuPairingHandshake::openApproval(approval, m_key);
    }
    TestClient& connection() { return m_connection; }

private:
    TestClient m_connection;
    Curve25519PrivateKey m_key;
    PairRequest m_request;
};

// The objects the views are given, around a real server on loopback ports of its own. Its
// dictation engine has the real local polisher, whose model hub is the engine's loopback hub.
struct ViewFixture : ServerFixture {
    // `prepare` sees the fixture before the server is made (to lay out its files).
    explicit ViewFixture(const std::function<void(ViewFixture&)>& prepare = {}) {
        if (prepare) prepare(*this);
        access.set(platform::HostAccess{.inputInjection = true, .screenCapture = true});
        permissions.refresh();
        voice.makeLocalModel = [this] {
            return std::make_unique<LocalLLMPolisher>(LocalLLMPolisherEnvironment{.preferences = preferences,
                                                                                  .workspace = standIns.workspace,
                                                                                  .access = access,
                                                                                  .supportFolder = folder / "support",
                                                                                  .modelHubBaseUrl = voice.hub.url(),
                                                                                  .physicalMemoryBytes = 8ull << 30,
                                                                                  .threadCount = 2,
                                                                                  .freeSpace = plentyOfDiskSpace});
        };
        make(&voice.engine()).start();
        settings.emplace(*server);
        pairingLink.emplace(*server, standIns.clipboard, shellClock);
        dictationPanel.emplace(voice.engine());
        speechEngine.emplace(*server);
        powerMode.emplace(*server);
        trackpad.emplace(*server);
        discovery.emplace(*server);
    }

    // What the popover is given.
    QVariantMap popoverProperties(bool hasTray = true) {
        return {{"server", QVariant::fromValue<QObject*>(&*server)},
                {"shell", QVariant::fromValue<QObject*>(hasTray ? &shell : &traylessShell)},
                {"appearance", QVariant::fromValue<QObject*>(&appearance)},
                {"speechEngine", QVariant::fromValue<QObject*>(&*speechEngine)}};
    }
    // What the window is given.
    QVariantMap properties(bool hasTray = true) {
        QVariantMap all = popoverProperties(hasTray);
        all.insert("settings", QVariant::fromValue<QObject*>(&*settings));
        all.insert("pairingLink", QVariant::fromValue<QObject*>(&*pairingLink));
        all.insert("pairingCode", QVariant::fromValue<QObject*>(&pairingCode));
        all.insert("discovery", QVariant::fromValue<QObject*>(&*discovery));
        all.insert("dictationPanel", QVariant::fromValue<QObject*>(&*dictationPanel));
        all.insert("powerMode", QVariant::fromValue<QObject*>(&*powerMode));
        all.insert("trackpad", QVariant::fromValue<QObject*>(&*trackpad));
        return all;
    }
    LocalLLMPolisher& polisher() { return *voice.engine().localLLMPolisher(); }
    // A tiny chat model as the selected polish model's file, then loaded; false when none could
    // be made.
    bool loadLocalModel(const TinyChatModelSpec& spec) {
        const auto model = tinyChatModel(LlamaPolishPrompt::staticPrefix(), spec);
        if (model.empty()) return false;
        const auto file = polisher().modelFilePath();
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(model, file, std::filesystem::copy_options::overwrite_existing);
        polisher().downloadAndLoadSelectedModel();
        return true;
    }
    // A client that has greeted, so the server lists it.
    TestClient& greetedClient(std::string deviceName, ClientPlatform platform = ClientPlatform::iPhone) {
        TestClient& client = connect();
        client.greet(std::move(deviceName), platform);
        return client;
    }
    QString pendingCode() const {
        return server->pendingPairRequest() ? QString::fromStdString(server->pendingPairRequest()->verificationCode)
                                            : QString();
    }

    ScriptedDictation voice;
    ManualShellClock shellClock;
    ui::DesktopColorScheme desktop{false};
    ui::AppearanceSetting appearance{preferences, desktop};
    std::optional<ui::ServerSettings> settings;
    std::optional<ui::PairingLink> pairingLink;
    std::optional<ui::DictationPanel> dictationPanel;
    std::optional<ui::SpeechEngineStatus> speechEngine;
    std::optional<ui::PowerModeChoice> powerMode;
    std::optional<ui::TrackpadChoices> trackpad;
    std::optional<ui::DiscoveryStatus> discovery;
    ui::PairingCodeReveal pairingCode{shellClock};
    int openRequests = 0;
    int powerSettingsOpened = 0;
    int popoverCloses = 0;
    int quits = 0;
    ui::ShellActions::Hooks hooks{.openSetupWindow = [this] { ++openRequests; },
                                  .closePopover = [this] { ++popoverCloses; },
                                  .copyDiagnostics = {},
                                  .quit = [this] { ++quits; },
                                  .supportID = [] { return QStringLiteral("RAVU-AB12-CD34"); },
                                  .openPowerSettings = [this] { ++powerSettingsOpened; }};
    ui::ShellActions shell{hooks, true};
    ui::ShellActions traylessShell{hooks, false};
};

// The number of settings snapshots that reached `client` (its other messages are passed over).
inline int snapshotsReceived(TestClient& client) {
    int count = 0;
    while (const auto message = client.next(std::chrono::milliseconds(100))) {
        if (std::holds_alternative<msg::SettingsSnapshot>(*message)) ++count;
    }
    return count;
}

// The window drawn tall enough that a whole tab is on screen, with `tab` selected.
class WindowScene {
public:
    WindowScene(ViewFixture& fixture, const char* tab)
        : m_scene("PairingAndSettingsView { width: 580; height: 1500 }", fixture.properties()) {
        if (m_scene.root()) m_scene.root()->setProperty("selectedTab", QString::fromUtf8(tab));
    }

    QmlScene& scene() { return m_scene; }
    QQuickItem* root() { return m_scene.root(); }
    QQuickItem* part(const char* name) { return m_scene.find(name); }
    // The part named `name` inside the part named `within`.
    QQuickItem* partIn(const char* within, const char* name) {
        const auto found = QmlScene::findIn(part(within), name);
        if (found.isEmpty()) ADD_FAILURE() << "no " << name << " in " << within;
        return found.value(0);
    }
    QString text(const char* name) { return part(name)->property("text").toString(); }
    bool shows(const char* name) {
        QQuickItem* item = part(name);
        return item && item->isVisible();
    }
    void click(const char* name) { m_scene.click(part(name)); }
    // Flips a switch row's switch.
    void toggle(const char* row) { m_scene.click(partIn(row, "switch")); }
    // Clicks segment `index` of a segmented bar.
    void choose(const char* bar, int index) { m_scene.click(partIn(bar, ("segment" + std::to_string(index)).c_str())); }
    // Types `text` into what has the focus, one key at a time.
    void type(const char* text) {
        for (const char* key = text; *key; ++key) QTest::keyClick(&m_scene.window(), *key);
    }
    // Moves a drop-down's choice by `steps` with the arrow keys, as a user would.
    void pick(QQuickItem* picker, int steps) {
        ASSERT_NE(picker, nullptr);
        picker->forceActiveFocus();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(&m_scene.window(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

private:
    QmlScene m_scene;
};

}  // namespace ravu::testing
