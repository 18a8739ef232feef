#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include "ModelStandIns.h"
#include "companion/permissions/PermissionMonitor.h"
#include "companion/ui/AppearanceSetting.h"
#include "companion/ui/DesktopColorScheme.h"
#include "companion/ui/ShellActions.h"
#include "core/support/PreferencesStore.h"
#include "testing/QmlScene.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/session/RecordingLoginItem.h"
#include "testing/platform/workspace/FixedAccessProbe.h"

namespace ravu {
namespace {

using testing::QmlScene;

QString picturePath(const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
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
        if (m_withRequest) {
            m_server.pendingPairRequest = QVariantMap{{"deviceName", "Ada's iPhone"}, {"verificationCode", "4821"}};
            m_server.connectedClients = {
                QVariantMap{{"deviceName", "Ada's iPad"}, {"platform", "iPad"}, {"isUSB", true}}};
        }
        m_appearance.setAppearanceModeRaw(m_dark ? "dark" : "light");
        m_probe.set(platform::HostAccess{.inputInjection = !m_withRequest, .screenCapture = true});
        m_permissions.refresh();
    }

    QString name(const char* what) const {
        return QStringLiteral("%1-%2-%3").arg(what, m_dark ? "dark" : "light", m_withRequest ? "request" : "idle");
    }
    QVariantMap properties() {
        return {{"server", QVariant::fromValue<QObject*>(&m_server)},
                {"permissions", QVariant::fromValue<QObject*>(&m_permissions)},
                {"dictation", QVariant::fromValue<QObject*>(&m_dictation)},
                {"settings", QVariant::fromValue<QObject*>(&m_settings)},
                {"shell", QVariant::fromValue<QObject*>(&m_shell)},
                {"appearance", QVariant::fromValue<QObject*>(&m_appearance)}};
    }
    void expectCodeDrawn(QmlScene& scene, const QImage& picture, const char* objectName) {
        QQuickItem* code = scene.find(objectName);
        if (!m_withRequest) return;
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->isVisible());
        EXPECT_TRUE(code->property("text").toString().contains("4821"));
        const QRectF box = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
        EXPECT_GT(distinctColours(picture.copy(box.toAlignedRect())), 3) << "the code's text is not drawn";
    }

    bool m_dark = false;
    bool m_withRequest = false;
    testing::TemporaryFolder m_folder;
    PreferencesStore m_preferences{m_folder / "defaults.json"};
    platform::FixedAccessProbe m_probe;
    platform::RecordingLoginItem m_loginItem;
    PermissionMonitor m_permissions{m_probe, m_loginItem, m_preferences};
    ui::DesktopColorScheme m_desktop{false};
    ui::AppearanceSetting m_appearance{m_preferences, m_desktop};
    ui::ShellActions m_shell{{.openSetupWindow = {}, .copyDiagnostics = {}, .quit = {}, .supportID = [] {
                                  return QStringLiteral("RAVU-AB12-CD34");
                              }}};
    testing::ServerStandIn m_server;
    testing::DictationStandIn m_dictation;
    testing::SettingsStandIn m_settings;
};

TEST_P(PictureCheck, Popover) {
    QVariantMap props = properties();
    props.remove("appearance");
    QmlScene scene(
        QByteArrayLiteral("MenuBarContent { brand: RavuMacBrand.resolve(\"") + (m_dark ? "dark" : "light") + "\") }",
        props);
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
    QmlScene scene("PairingAndSettingsView { width: 580; height: 620 }", properties());
    ASSERT_TRUE(scene.root());
    scene.settle(200);
    const QImage picture = scene.grab();
    ASSERT_TRUE(picture.save(picturePath(name("window"))));
    EXPECT_EQ(picture.size(), QSize(580, 620) * picture.devicePixelRatio());
    EXPECT_GT(distinctColours(picture), 20);
    expectColourNear(picture.pixel(3, 3), obsidianBg(m_dark));
    expectColourNear(picture.pixel(3, picture.height() - 3), obsidianBg(m_dark));
    if (m_withRequest) expectCodeDrawn(scene, picture, "bannerCode");
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PictureCheck, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "WithRequest" : "Idle");
                         });

}  // namespace
}  // namespace ravu
