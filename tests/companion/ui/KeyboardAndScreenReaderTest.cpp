#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>

#include "testing/companion/ui/ViewFixture.h"

// Every control of the window and the popover is reached with Tab in reading order and shows a
// focus ring then, and the accessibility tree names every control a screen reader can use.
namespace ravu {
namespace {

using testing::QmlScene;
using testing::spinUntil;

// Items a person can operate, by their accessible role.
bool isInteractive(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
        case QAccessible::Slider:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
            return true;
        default:
            return false;
    }
}

QPointF centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

bool showsFocusRing(QQuickItem* item) {
    for (QQuickItem* ring : QmlScene::findIn(item, "focusRing")) {
        if (ring->isVisible()) return true;
    }
    return false;
}

struct Stop {
    QQuickItem* item;
    bool ringShown;  // while it had the focus
};

// The focus chain from the first Tab until it comes round again.
std::vector<Stop> tabChain(QmlScene& scene) {
    std::vector<Stop> chain;
    for (int presses = 0; presses < 200; ++presses) {
        QTest::keyClick(&scene.window(), Qt::Key_Tab);
        QQuickItem* focused = scene.window().activeFocusItem();
        if (!focused || (!chain.empty() && focused == chain.front().item)) break;
        chain.push_back({focused, showsFocusRing(focused)});
    }
    return chain;
}

QString describe(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return item->objectName() + QStringLiteral(" \"") + (accessible ? accessible->text(QAccessible::Name) : QString()) +
           QLatin1Char('"');
}

// The chain runs top to bottom, left to right within a row; every stop shows its ring, has a
// name and an interactive role.
void expectReadingOrderWithRingsAndNames(QmlScene& scene, std::size_t atLeast) {
    const std::vector<Stop> chain = tabChain(scene);
    EXPECT_GE(chain.size(), atLeast);
    QStringList order;
    for (const Stop& stop : chain) order.append(describe(stop.item));
    ::testing::Test::RecordProperty("focusChain", order.join(QStringLiteral(" > ")).toStdString());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        QQuickItem* item = chain[i].item;
        SCOPED_TRACE(describe(item).toStdString());
        EXPECT_TRUE(chain[i].ringShown) << "no focus ring";
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(isInteractive(accessible->role())) << "role " << accessible->role();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << "no accessible name";
        if (i == 0) continue;
        const QPointF before = centre(chain[i - 1].item), here = centre(item);
        const bool sameRow = std::abs(here.y() - before.y()) <= 6;
        EXPECT_TRUE(sameRow ? here.x() > before.x() : here.y() > before.y())
            << "after " << describe(chain[i - 1].item).toStdString();
    }
}

// Every visible control in the accessibility tree has a name.
void expectEveryControlNamed(QAccessibleInterface* node, int& controls) {
    if (!node || node->state().invisible) return;
    if (isInteractive(node->role())) {
        ++controls;
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << "an unnamed control of role " << node->role();
    }
    for (int i = 0; i < node->childCount(); ++i) expectEveryControlNamed(node->child(i), controls);
}

class KeyboardAndScreenReader : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { QAccessible::setActive(true); }
};

TEST_P(KeyboardAndScreenReader, EveryControlOfTheTabIsReachedInReadingOrderAndNamed) {
    testing::ViewFixture fixture;
    ControlSettings settings = fixture.server->settings();
    settings.dictationMode = DictationEngineMode::macShortcut;  // the hot-key field and bar show
    fixture.server->setSettings(settings);
    fixture.pairingCode.show();
    testing::PairingDevice device(fixture.server->tcpPort(), "Ada's iPhone");
    device.ask();
    ASSERT_TRUE(spinUntil([&] { return fixture.server->pendingPairRequest().has_value(); }));
    testing::WindowScene window(fixture, GetParam());
    window.root()->setProperty("showTrackpadOverrides", true);
    window.scene().settle(100);

    // Quit, Deny, Allow and the four tabs come before any tab's own controls.
    expectReadingOrderWithRingsAndNames(window.scene(), 3 + 4 + 3);
    int controls = 0;
    expectEveryControlNamed(QAccessible::queryAccessibleInterface(&window.scene().window()), controls);
    EXPECT_GE(controls, 10);
}

INSTANTIATE_TEST_SUITE_P(EachTab, KeyboardAndScreenReader, ::testing::Values("connect", "voice", "controls", "display"),
                         [](const auto& info) { return std::string(info.param); });

TEST(KeyboardAndScreenReaderPopover, EveryControlIsReachedInReadingOrderAndNamedAndEscapeCloses) {
    QAccessible::setActive(true);
    testing::ViewFixture fixture;
    fixture.access.set(platform::HostAccess{.inputInjection = false, .screenCapture = true});
    fixture.permissions.refresh();
    testing::PairingDevice device(fixture.server->tcpPort(), "Ada's iPhone");
    device.ask();
    ASSERT_TRUE(spinUntil([&] { return fixture.server->pendingPairRequest().has_value(); }));
    QmlScene scene("TrayPopoverContent { brand: RavuBrand.dark }", fixture.popoverProperties());
    ASSERT_TRUE(scene.root());
    // Deny, Allow & Pair, Allow Device Control, Open, Copy Diagnostics, Launch at Login, Quit.
    expectReadingOrderWithRingsAndNames(scene, 7);
    int controls = 0;
    expectEveryControlNamed(QAccessible::queryAccessibleInterface(&scene.window()), controls);
    EXPECT_GE(controls, 7);

    QTest::keyClick(&scene.window(), Qt::Key_Escape);
    EXPECT_EQ(fixture.popoverCloses, 1);
}

}  // namespace
}  // namespace ravu
