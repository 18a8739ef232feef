#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <functional>
#include <iostream>

#include "companion/ui/SettingsWindow.h"
#include "core/support/AtomicFile.h"
#include "testing/PrivateMounts.h"
#include "testing/TemporaryFolder.h"
#include "testing/companion/ui/ViewFixture.h"

// The popover and the window drawn on a real X display against a real server, in light and dark,
// idle and with a pairing request, saved as PNG beside the test program and checked.
namespace ravu {
namespace {

using testing::QmlScene;
using testing::spinUntil;

// The program runs once per scale factor (QT_SCALE_FACTOR); each run's pictures carry it.
double scaleFactor() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QString picturePath(const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral("@%1x.png").arg(scaleFactor());
}

// An item's box in the picture's device pixels.
QRect pictureBox(QQuickItem* item, const QImage& picture) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal ratio = picture.devicePixelRatio();
    return QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
}

int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

void expectColourNear(QRgb actual, const QColor& expected) {
    EXPECT_NEAR(qRed(actual), expected.red(), 2);
    EXPECT_NEAR(qGreen(actual), expected.green(), 2);
    EXPECT_NEAR(qBlue(actual), expected.blue(), 2);
}

// The background colour of each appearance, as the palette defines it.
QColor obsidianBg(bool dark) {
    return dark ? QColor::fromRgbF(0.035f, 0.037f, 0.045f) : QColor::fromRgbF(0.949f, 0.949f, 0.969f);
}

class PictureCheck : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        std::tie(m_dark, m_withRequest) = GetParam();
        m_fixture.appearance.setAppearanceModeRaw(m_dark ? "dark" : "light");
        if (!m_withRequest) return;
        m_fixture.greetedClient("Ada's iPad");
        m_fixture.access.set(platform::HostAccess{.inputInjection = false, .screenCapture = true});
        m_fixture.permissions.refresh();
        m_device.emplace(m_fixture.server->tcpPort(), "Ada's iPhone");
        m_device->ask();
        ASSERT_TRUE(spinUntil([&] { return m_fixture.server->pendingPairRequest().has_value(); }));
    }

    QString name(const char* what) const {
        return QStringLiteral("%1-%2-%3").arg(what, m_dark ? "dark" : "light", m_withRequest ? "request" : "idle");
    }
    void expectCodeDrawn(QmlScene& scene, const QImage& picture, const char* objectName) {
        if (!m_withRequest) return;
        QQuickItem* code = scene.find(objectName);
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->isVisible());
        EXPECT_TRUE(code->property("text").toString().contains(m_fixture.pendingCode()));
        EXPECT_GT(distinctColours(picture.copy(pictureBox(code, picture))), 3) << "the code's text is not drawn";
    }

    bool m_dark = false;
    bool m_withRequest = false;
    testing::ViewFixture m_fixture;
    std::optional<testing::PairingDevice> m_device;
};

TEST_P(PictureCheck, Popover) {
    QmlScene scene(
        QByteArrayLiteral("TrayPopoverContent { brand: RavuBrand.resolve(\"") + (m_dark ? "dark" : "light") + "\") }",
        m_fixture.popoverProperties());
    ASSERT_TRUE(scene.root());
    scene.settle(200);
    const QImage picture = scene.grab();
    ASSERT_TRUE(picture.save(picturePath(name("popover"))));
    EXPECT_GT(distinctColours(picture), 20);
    expectColourNear(picture.pixel(picture.width() / 2, picture.height() - 4), obsidianBg(m_dark));
    EXPECT_EQ(scene.find("pairingCard")->isVisible(), m_withRequest);
    expectCodeDrawn(scene, picture, "pairingCodeText");
}

TEST_P(PictureCheck, Window) {
    QmlScene scene("PairingAndSettingsView { width: 580; height: 620 }", m_fixture.properties());
    ASSERT_TRUE(scene.root());
    scene.settle(200);
    const QImage picture = scene.grab();
    ASSERT_TRUE(picture.save(picturePath(name("window"))));
    EXPECT_EQ(picture.size(), QSize(580, 620) * picture.devicePixelRatio());
    EXPECT_GT(distinctColours(picture), 20);
    expectColourNear(picture.pixel(3, 3), obsidianBg(m_dark));
    expectColourNear(picture.pixel(3, picture.height() - 3), obsidianBg(m_dark));
    expectCodeDrawn(scene, picture, "bannerCode");
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PictureCheck, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "WithRequest" : "Idle");
                         });

// Each tab of the window in light and dark, with and without a tray, with a connected client, the
// pairing code shown and an open group where the tab has one: as the window shows it, and drawn
// tall enough to show the whole tab.
class TabPictures : public ::testing::TestWithParam<std::tuple<const char*, bool, bool>> {
protected:
    void SetUp() override {
        std::tie(m_tab, m_dark, m_tray) = GetParam();
        m_fixture.pairingCode.show();
        m_fixture.appearance.setAppearanceModeRaw(m_dark ? "dark" : "light");
        m_fixture.greetedClient("Ada's iPad");
        ControlSettings settings = m_fixture.server->settings();
        settings.dictationMode = DictationEngineMode::localWhisper;
        m_fixture.server->setSettings(settings);
    }
    QImage draw(int height, QmlScene** shown = nullptr) {
        m_scenes.push_back(std::make_unique<QmlScene>(
            "PairingAndSettingsView { width: 580; height: " + QByteArray::number(height) + " }",
            m_fixture.properties(m_tray)));
        QmlScene& scene = *m_scenes.back();
        EXPECT_TRUE(scene.root());
        scene.root()->setProperty("selectedTab", QString::fromUtf8(m_tab));
        scene.root()->setProperty("showTrackpadOverrides", true);
        scene.settle(250);
        if (shown) *shown = &scene;
        return scene.grab();
    }
    QString name(const char* suffix = "") const {
        return QStringLiteral("tab-%1-%2-%3%4")
            .arg(m_tab, m_dark ? "dark" : "light", m_tray ? "tray" : "notray", suffix);
    }

    const char* m_tab = "";
    bool m_dark = false;
    bool m_tray = true;
    testing::ViewFixture m_fixture;
    std::vector<std::unique_ptr<QmlScene>> m_scenes;
};

TEST_P(TabPictures, EachTabDrawsOnThePaletteBackground) {
    QmlScene* scene = nullptr;
    const QImage window = draw(620, &scene);
    ASSERT_TRUE(window.save(picturePath(name())));
    ASSERT_TRUE(draw(1500).save(picturePath(name("-full"))));
    EXPECT_GT(distinctColours(window), 20);
    expectColourNear(window.pixel(3, window.height() - 3), obsidianBg(m_dark));
    // The tab's first card lies on the window's card colour, below the tab bar.
    const auto cards = QmlScene::findIn(scene->root(), "tabLoader");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_GT(cards[0]->height(), 100);
    if (std::string_view(m_tab) == "connect") {
        QQuickItem* code = scene->find("pairingQRCode");
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->property("hasCode").toBool());
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, TabPictures,
                         ::testing::Combine(::testing::Values("connect", "voice", "controls", "display"),
                                            ::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Dark" : "Light") +
                                    (std::get<2>(info.param) ? "Tray" : "NoTray");
                         });

// A window as small as a screen of 1000 pixels leaves it at this scale factor: everything is still
// reached by scrolling, Copy Link at the end of the Connect tab included.
TEST(SmallWindow, ScrollsToEverythingOfTheConnectTab) {
    testing::ViewFixture fixture;
    const int height = std::max(ui::SettingsWindow::kMinimumSize.height(), static_cast<int>(1000 / scaleFactor()) - 60);
    QmlScene scene("PairingAndSettingsView { width: 460; height: " + QByteArray::number(height) + " }",
                   fixture.properties());
    ASSERT_TRUE(scene.root());
    fixture.pairingCode.show();
    scene.settle(200);
    QQuickItem* scroll = scene.find("tabScroll");
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    const double overflow = flickable->property("contentHeight").toDouble() - flickable->height();
    flickable->setProperty("contentY", std::max(0.0, overflow));
    scene.settle(100);
    const QImage picture = scene.grab();
    ASSERT_TRUE(picture.save(picturePath(QStringLiteral("small-window-scrolled"))));
    QQuickItem* copyLink = scene.find("copyLinkButton");
    const QRectF box = copyLink->mapRectToScene(QRectF(0, 0, copyLink->width(), copyLink->height()));
    EXPECT_TRUE(QRectF(0, 0, 460, height).contains(box)) << "Copy Link lies inside the window";
}

// The Voice tab's other states: the hot-key engine with its field and bar, and a polish model
// being downloaded with its progress.
class VoiceStatePictures : public ::testing::TestWithParam<bool> {};

TEST_P(VoiceStatePictures, TheHotKeyEngineAndADownloadInProgress) {
    const bool dark = GetParam();
    testing::ViewFixture fixture;
    fixture.appearance.setAppearanceModeRaw(dark ? "dark" : "light");
    ControlSettings settings = fixture.server->settings();
    settings.dictationMode = DictationEngineMode::macShortcut;
    fixture.server->setSettings(settings);
    fixture.voice.hub.pushReply({.behaviour = testing::LoopbackHttpServer::Behaviour::stall,
                                 .body = "GGUF" + std::string(996, '\0'),
                                 .contentLength = 8000});
    fixture.polisher().downloadAndLoadSelectedModel();
    ASSERT_TRUE(spinUntil([&] { return fixture.dictationPanel->polishFraction() > 0.1; }));

    QmlScene scene("PairingAndSettingsView { width: 580; height: 1100 }", fixture.properties());
    ASSERT_TRUE(scene.root());
    scene.root()->setProperty("selectedTab", QStringLiteral("voice"));
    scene.settle(250);
    const QImage picture = scene.grab();
    ASSERT_TRUE(
        picture.save(picturePath(QStringLiteral("tab-voice-%1-hotkey-downloading").arg(dark ? "dark" : "light"))));
    expectColourNear(picture.pixel(3, picture.height() - 3), obsidianBg(dark));
    for (const char* part : {"downloadProgress", "cancelButton", "triggerKeyField", "behaviourBar"}) {
        SCOPED_TRACE(part);
        QQuickItem* item = scene.find(part);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        const QRect box = pictureBox(item, picture);
        EXPECT_TRUE(picture.rect().contains(box));
        EXPECT_GT(distinctColours(picture.copy(box)), 2) << "nothing drawn there";
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, VoiceStatePictures, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Dark" : "Light"); });

// The Connect tab with something wrong with the pairing key, in light and dark: the notice above
// the pairing card, on the window's background, and the status line in the header. A damaged key
// file was replaced: the code is shown for pairing again. A first start on a full disk: no code,
// as no device may pair with a key that is not on disk.
TEST(ConnectNoticePictures, WhatIsWrongWithThePairingKeyIsDrawnAboveThePairingCard) {
    const std::string replaced = "The pairing key could not be read and was replaced: pair your devices again";
    const std::string unsaved = "The pairing key could not be saved: No space left on device";
    testing::TemporaryFolder disk;
    testing::PrivateMounts mounts;
    const bool fullDisk =
        mounts.available() && mounts.mountSmallTmpfs(disk.path()) && testing::PrivateMounts::fill(disk.path());
    const struct {
        const char* name;
        std::function<void(testing::ViewFixture&)> prepare;
        std::string notice;
        std::string status;
        bool showsCode;
    } cases[] = {
        {"key-replaced",
         [](testing::ViewFixture& f) {
             std::filesystem::create_directories(f.options.supportFolder);
             ASSERT_FALSE(writeFileAtomically(f.options.supportFolder / "identity.json", "{\"hostID\":"));
         },
         replaced, replaced, true},
        {"key-unsaved", [&](testing::ViewFixture& f) { f.options.supportFolder = disk / "Ravu"; },
         unsaved + ". No device can pair until it is saved.", unsaved, false},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.name) == "key-unsaved" && !fullDisk) {
            std::cout << "no full disk here (" << mounts.whyNot() << "): " << c.name << " not drawn\n";
            continue;
        }
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            testing::ViewFixture fixture(c.prepare);
            fixture.appearance.setAppearanceModeRaw(dark ? "dark" : "light");
            fixture.pairingCode.show();  // asked for: drawn unless there is none
            QmlScene scene("PairingAndSettingsView { width: 580; height: 1100 }", fixture.properties());
            ASSERT_TRUE(scene.root());
            scene.settle(250);
            const QImage picture = scene.grab();
            ASSERT_TRUE(
                picture.save(picturePath(QStringLiteral("tab-connect-%1-%2").arg(dark ? "dark" : "light", c.name))));
            QQuickItem* notice = scene.find("pairingNotice");
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(notice->property("text").toString().toStdString(), c.notice);
            const QRect box = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height())).toAlignedRect();
            EXPECT_TRUE(picture.rect().contains(box));
            EXPECT_GT(distinctColours(picture.copy(box)), 2) << "nothing drawn there";
            EXPECT_EQ(fixture.server->statusMessage().toStdString(), c.status);
            QQuickItem* code = scene.find("qrTile");
            ASSERT_NE(code, nullptr);
            EXPECT_EQ(code->isVisible(), c.showsCode);
        }
    }
}

// The disk fills up while a phone is connected: its settings change is applied, and the header's
// status line says that it could not be saved.
TEST(ConnectNoticePictures, ASettingsSaveThatFailsIsToldInTheHeader) {
    testing::TemporaryFolder disk;
    testing::PrivateMounts mounts;
    if (!mounts.available()) GTEST_SKIP() << mounts.whyNot();
    ASSERT_TRUE(mounts.mountSmallTmpfs(disk.path()));
    testing::ViewFixture fixture([&](testing::ViewFixture& f) { f.options.supportFolder = disk / "Ravu"; });
    auto& phone = fixture.connect();
    phone.greet("Ada's iPhone");
    ASSERT_TRUE(testing::PrivateMounts::fill(disk.path()));
    ControlSettings changed = fixture.server->settings();
    changed.pointerSpeed = 2.5;
    phone.send(msg::UpdateSettings{changed});
    const QString failed = QStringLiteral("Settings could not be saved: No space left on device");
    ASSERT_TRUE(spinUntil([&] { return fixture.server->statusMessage() == failed; }));
    EXPECT_EQ(fixture.server->settings().pointerSpeed, 2.5);

    QmlScene scene("PairingAndSettingsView { width: 580; height: 1100 }", fixture.properties());
    ASSERT_TRUE(scene.root());
    scene.settle(250);
    const QImage picture = scene.grab();
    ASSERT_TRUE(picture.save(picturePath(QStringLiteral("tab-connect-light-settings-unsaved"))));
    EXPECT_GT(distinctColours(picture.copy(0, 0, picture.width(), 90)), 2);
}

// A polish model whose context cannot hold the prompt: the reason under the model row.
TEST(VoicePolishFailurePicture, TheReasonShowsUnderTheModelRow) {
    testing::ViewFixture fixture;
    ASSERT_TRUE(fixture.loadLocalModel({.merges = 300}));
    ASSERT_TRUE(spinUntil([&] { return fixture.polisher().state().kind == LocalPolishState::Kind::failed; },
                          std::chrono::seconds(60)));

    QmlScene scene("PairingAndSettingsView { width: 580; height: 1100 }", fixture.properties());
    ASSERT_TRUE(scene.root());
    scene.root()->setProperty("selectedTab", QStringLiteral("voice"));
    scene.settle(250);
    const QImage picture = scene.grab();
    ASSERT_TRUE(picture.save(picturePath(QStringLiteral("tab-voice-light-polish-too-small"))));
    QQuickItem* reason = scene.find("polishFailure");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->property("text").toString(),
              QStringLiteral("This model's context is too small for the polish prompt"));
    const QRect box = reason->mapRectToScene(QRectF(0, 0, reason->width(), reason->height())).toAlignedRect();
    EXPECT_TRUE(picture.rect().contains(box));
    EXPECT_GT(distinctColours(picture.copy(box)), 2) << "nothing drawn there";
}

// What a phone's camera would read: the QR code in the drawn window, decoded by zbarimg. Spawned
// directly rather than through QProcess, whose fork ThreadSanitizer cannot follow. Only QR codes
// are looked for: some random secrets draw a code in which zbarimg also finds a line barcode. And
// no D-Bus message: zbarimg would announce what it read (the secret) on the machine's system bus.
std::string decodedCodes(const QString& picture) {
    const std::string path = picture.toStdString();
    const char* argv[] = {"zbarimg",   "--quiet",         "--raw",      "--nodbus",
                          "-Sdisable", "-Sqrcode.enable", path.c_str(), nullptr};
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(output[0], chunk, sizeof chunk)) > 0;) text.append(chunk, got);
    ::close(output[0]);
    if (spawned != 0) return "zbarimg did not start";
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

TEST(PairingCodeOnScreen, DecodesToThePairingURIBeforeAndAfterAReset) {
    testing::ViewFixture fixture;
    for (const char* stage : {"before", "after"}) {
        SCOPED_TRACE(stage);
        QmlScene scene("PairingAndSettingsView { width: 580; height: 620 }", fixture.properties());
        ASSERT_TRUE(scene.root());
        fixture.pairingCode.hide();
        scene.settle(200);
        const QString hidden = picturePath(QStringLiteral("pairing-code-hidden-%1").arg(stage));
        ASSERT_TRUE(scene.grab().save(hidden));
        EXPECT_EQ(decodedCodes(hidden), "") << "hidden until asked for";
        fixture.pairingCode.show();
        scene.settle(200);
        const QString path = picturePath(QStringLiteral("pairing-code-%1").arg(stage));
        ASSERT_TRUE(scene.grab().save(path));
        EXPECT_EQ(decodedCodes(path), fixture.server->pairingURI().toStdString() + "\n");
        fixture.server->resetPairingSecret();
    }
}

}  // namespace
}  // namespace ravu
