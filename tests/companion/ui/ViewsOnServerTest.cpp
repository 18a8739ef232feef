#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

#include "testing/companion/ui/ViewFixture.h"

// The popover and the window's frame drawn against a real server: what they show follows the
// server's properties, and their buttons call the server.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::PairingDevice;
using testing::QmlScene;
using testing::spinUntil;

// One of the two views that answer pairing requests, with the names of its parts.
struct PairingView {
    const char* name;
    QByteArray source;
    const char* requestPart;  // shown exactly while a request waits
    const char* deviceText;   // "<device> wants to pair"
    const char* codeText;     // the verification code's text object
    QString codeFormat;       // how the code is written there
};

std::string nameOf(const ::testing::TestParamInfo<PairingView>& info) { return info.param.name; }

class PairingViews : public ::testing::TestWithParam<PairingView> {
protected:
    void SetUp() override {
        const bool window = GetParam().source.startsWith("PairingAndSettingsView");
        scene.emplace(GetParam().source, window ? fixture.properties() : fixture.popoverProperties());
        ASSERT_TRUE(scene->root());
    }
    QQuickItem* part(const char* name) { return scene->find(name); }
    bool requestShown() {
        QQuickItem* item = part(GetParam().requestPart);
        return item && item->isVisible();
    }
    QString deviceText() {
        QQuickItem* item = part(GetParam().deviceText);
        return item ? item->property("text").toString() : QString();
    }
    std::unique_ptr<PairingDevice> askToPair(const std::string& name) {
        auto device = std::make_unique<PairingDevice>(fixture.server->tcpPort(), name);
        device->ask();
        EXPECT_TRUE(spinUntil([&] {
            return requestShown() && deviceText() == QString::fromStdString(name) + QStringLiteral(" wants to pair");
        }));
        return device;
    }

    testing::ViewFixture fixture;
    std::optional<QmlScene> scene;
};

TEST_P(PairingViews, ARequestShowsItsDeviceAndCodeUntilTheServerClearsIt) {
    EXPECT_FALSE(requestShown());
    auto first = askToPair("Ada's iPhone");
    const QString code = fixture.pendingCode();
    ASSERT_EQ(code.size(), 4);
    const auto codeShown = [&] { return part(GetParam().codeText)->property("text").toString(); };
    EXPECT_EQ(codeShown(), GetParam().codeFormat.arg(code));
    EXPECT_TRUE(part(GetParam().codeText)->isVisible());

    // A newer request takes the waiting one's place; the older device is sent away.
    auto second = askToPair("Grace's iPad");
    EXPECT_EQ(codeShown(), GetParam().codeFormat.arg(fixture.pendingCode()));
    EXPECT_TRUE(first->connection().waitForClose());

    second->connection().close();  // the device gives up: the server clears the request
    EXPECT_TRUE(spinUntil([&] { return !requestShown(); }));
}

TEST_P(PairingViews, AllowSendsTheSealedPayloadAndDenySendsTheRefusal) {
    auto allowed = askToPair("Ada's iPhone");
    scene->click(part("approveButton"));
    const auto approval = allowed->answer();
    ASSERT_TRUE(approval);
    const auto* approved = std::get_if<pairing::Approved>(&*approval);
    ASSERT_NE(approved, nullptr);
    EXPECT_EQ(*base64Decode(allowed->open(approved->payload).secretBase64), fixture.secret());
    EXPECT_TRUE(spinUntil([&] { return !requestShown(); }));

    auto denied = askToPair("Mallory's Watch");
    scene->click(part("denyButton"));
    const auto refusal = denied->answer();
    ASSERT_TRUE(refusal);
    ASSERT_TRUE(std::holds_alternative<pairing::Rejected>(*refusal));
    EXPECT_FALSE(std::get<pairing::Rejected>(*refusal).payload.empty());
    EXPECT_TRUE(spinUntil([&] { return !requestShown(); }));
    EXPECT_FALSE(fixture.server->pendingPairRequest());
}

// Allow is never the default: a key pressed while it does not have the focus approves nothing.
// Tab reaches it like any button, and then Space, Return or Enter press it.
TEST_P(PairingViews, OnlyAKeyOnTheFocusedAllowApproves) {
    const auto focused = [&](const char* name) {
        QQuickItem* item = part(name);
        return item && item->hasActiveFocus();
    };
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        auto device = askToPair("Ada's iPhone");
        EXPECT_FALSE(focused("approveButton"));
        for (const Qt::Key stray : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(&scene->window(), stray);
        EXPECT_TRUE(device->connection().staysQuiet(50ms));
        ASSERT_TRUE(fixture.server->pendingPairRequest());

        for (int presses = 0; presses < 40 && !focused("approveButton"); ++presses)
            QTest::keyClick(&scene->window(), Qt::Key_Tab);
        ASSERT_TRUE(focused("approveButton"));
        EXPECT_TRUE(part("approveButton")->property("visualFocus").toBool()) << "it shows its focus ring";
        QTest::keyClick(&scene->window(), key);
        const auto answer = device->answer();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(std::holds_alternative<pairing::Approved>(*answer));
        EXPECT_TRUE(spinUntil([&] { return !requestShown(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    PopoverAndWindow, PairingViews,
    ::testing::Values(PairingView{"Popover", "TrayPopoverContent { brand: RavuBrand.light }", "pairingCard",
                                  "pairingDeviceText", "pairingCodeText", QStringLiteral("Code: %1")},
                      PairingView{"Window", "PairingAndSettingsView { width: 580; height: 620 }", "pairBannerLoader",
                                  "bannerDeviceText", "bannerCode", QStringLiteral("%1")}),
    nameOf);

QColor colorOf(QQuickItem* item) { return item->property("color").value<QColor>(); }

TEST(Popover, StatusAndDevicesFollowTheServer) {
    testing::ViewFixture fixture;
    QmlScene scene("TrayPopoverContent { brand: RavuBrand.dark }", fixture.popoverProperties());
    ASSERT_TRUE(scene.root());
    EXPECT_EQ(scene.find("statusMessage")->property("text").toString(), fixture.server->statusMessage());
    EXPECT_FALSE(scene.find("deviceList")->isVisible());
    EXPECT_FALSE(scene.find("accessibilityButton")->isVisible());
    EXPECT_EQ(colorOf(scene.find("statusDot")), QColor::fromRgbF(1, 1, 1, 0.25));

    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    ASSERT_TRUE(spinUntil([&] { return scene.find("deviceList")->isVisible(); }));
    EXPECT_EQ(colorOf(scene.find("statusDot")), QColor::fromRgbF(0.19, 0.82, 0.35));
    const auto names = scene.findAll("deviceName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0]->property("text").toString(), QStringLiteral("Ada's iPad"));

    fixture.access.set(platform::HostAccess{.inputInjection = false, .screenCapture = true});
    fixture.permissions.refresh();
    EXPECT_TRUE(scene.find("accessibilityButton")->isVisible());

    client.close();
    EXPECT_TRUE(spinUntil([&] { return !scene.find("deviceList")->isVisible(); }));
}

TEST(WindowHeader, StatusLineAndLiveBadgeFollowTheServer) {
    testing::ViewFixture fixture;
    QmlScene scene("PairingAndSettingsView { width: 580; height: 620 }", fixture.properties());
    ASSERT_TRUE(scene.root());
    QQuickItem* liveText = scene.find("liveText");
    EXPECT_EQ(liveText->property("text").toString(), QStringLiteral("Standby"));
    EXPECT_EQ(scene.find("headerStatus")->property("text").toString(), fixture.server->statusMessage());

    fixture.greetedClient("Ada's iPad");
    fixture.greetedClient("Grace's iPhone");
    EXPECT_TRUE(spinUntil([&] { return liveText->property("text").toString() == QStringLiteral("2 Live"); }));
}

}  // namespace
}  // namespace ravu

namespace ravu {
namespace {

QColor obsidianBg(bool dark) {
    return dark ? QColor::fromRgbF(0.035f, 0.037f, 0.045f) : QColor::fromRgbF(0.949f, 0.949f, 0.969f);
}

// The window follows the stored choice, and "system" (or any unknown text) the desktop's
// preference; the popover always follows the desktop.
TEST(Appearance, TheWindowFollowsTheChoiceAndThePopoverTheDesktop) {
    testing::ViewFixture fixture;
    QmlScene window("PairingAndSettingsView { width: 580; height: 620 }", fixture.properties());
    QmlScene popover("TrayPopover {}", fixture.popoverProperties());
    ASSERT_TRUE(window.root() && popover.root());
    const auto windowIsDark = [&] { return colorOf(window.root()) == obsidianBg(true); };
    const auto popoverIsDark = [&] { return colorOf(popover.root()) == obsidianBg(true); };
    const QPalette lightDesktop = QGuiApplication::palette();
    QPalette darkDesktop = lightDesktop;
    darkDesktop.setColor(QPalette::Window, QColor(30, 30, 30));

    struct Case {
        const char* stored;
        bool desktopDark;
        bool windowDark;
    };
    const Case cases[] = {
        {"system", false, false}, {"system", true, true}, {"dark", false, true},   {"dark", true, true},
        {"light", true, false},   {"sepia", true, true},  {"sepia", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.desktopDark ? " on a dark desktop" : " on a light desktop"));
        QGuiApplication::setPalette(c.desktopDark ? darkDesktop : lightDesktop);
        fixture.appearance.setAppearanceModeRaw(QString::fromUtf8(c.stored));
        EXPECT_EQ(windowIsDark(), c.windowDark);
        EXPECT_EQ(popoverIsDark(), c.desktopDark);
        // An unknown choice stays stored until the user picks one.
        EXPECT_EQ(fixture.preferences.stringValue(ui::AppearanceSetting::kKey), c.stored);
    }
    QGuiApplication::setPalette(lightDesktop);
}

}  // namespace
}  // namespace ravu
