#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include "testing/QmlScene.h"

namespace ravu {
namespace {

using testing::QmlScene;

QObject* palette(QmlScene& scene, const char* which) { return scene.root()->property(which).value<QObject*>(); }

QColor callColor(QObject* palette, const char* function, double opacity) {
    QVariant result;
    EXPECT_TRUE(QMetaObject::invokeMethod(palette, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, opacity)));
    return result.value<QColor>();
}

void expectColor(const QColor& actual, double r, double g, double b, double a) {
    EXPECT_NEAR(actual.redF(), r, 0.002);
    EXPECT_NEAR(actual.greenF(), g, 0.002);
    EXPECT_NEAR(actual.blueF(), b, 0.002);
    EXPECT_NEAR(actual.alphaF(), a, 0.002);
}

TEST(BrandPalette, OpacityFunctionsFollowTheAppearanceAndTheirCaps) {
    QmlScene scene(R"(Item {
        property var dark: RavuBrand.dark
        property var light: RavuBrand.light
        property var unknown: RavuBrand.resolve("sepia")
        property var resolvedDark: RavuBrand.resolve("dark")
    })");
    QObject* dark = palette(scene, "dark");
    QObject* light = palette(scene, "light");
    struct Case {
        QObject* palette;
        const char* function;
        double opacity;
        double r, g, b, a;
    };
    const Case cases[] = {
        {dark, "inkOpacity", 0.5, 1, 1, 1, 0.5},
        {light, "inkOpacity", 0.5, 0.114, 0.114, 0.122, 0.56},
        {light, "inkOpacity", 0.95, 0.114, 0.114, 0.122, 1.0},
        {light, "glassFill", 0.1, 0, 0, 0, 0.072},
        {light, "glassFill", 0.5, 0, 0, 0, 0.22},
        {dark, "glassFill", 0.5, 1, 1, 1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.opacity));
        expectColor(callColor(c.palette, c.function, c.opacity), c.r, c.g, c.b, c.a);
    }
    for (QObject* p : {dark, light}) {
        EXPECT_EQ(p->property("ink").value<QColor>(), p->property("selectedBg").value<QColor>());
    }
    EXPECT_EQ(palette(scene, "unknown"), light);
    EXPECT_EQ(palette(scene, "resolvedDark"), dark);
    expectColor(dark->property("obsidianBg").value<QColor>(), 0.035, 0.037, 0.045, 1);
    expectColor(light->property("surfaceCard").value<QColor>(), 1, 1, 1, 0.96);
}

TEST(BrandMark, TileGeometryWithAndWithoutTheApplicationIcon) {
    QmlScene scene(R"(Row {
        BrandMark { objectName: "withIcon"; brand: RavuBrand.dark; size: 40 }
        BrandMark { objectName: "withoutIcon"; brand: RavuBrand.dark; size: 40; iconName: "" }
    })");
    QQuickItem* withIcon = scene.find("withIcon");
    QQuickItem* withoutIcon = scene.find("withoutIcon");
    EXPECT_DOUBLE_EQ(withIcon->property("cornerRadius").toDouble(), 9.0);
    EXPECT_TRUE(withIcon->property("hasIcon").toBool());
    EXPECT_FALSE(withoutIcon->property("hasIcon").toBool());
    QQuickItem* fallback = QmlScene::findIn(withoutIcon, "brandFallbackTile").value(0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->isVisible());
    auto* symbol = fallback->childItems().value(0);
    ASSERT_NE(symbol, nullptr);
    EXPECT_NEAR(symbol->property("size").toDouble(), 16.8, 1e-9);
    EXPECT_TRUE(symbol->property("valid").toBool());
}

TEST(RavuSwitch, ShowsTheOwnersValueAndAsksForTheOther) {
    QmlScene scene(R"(SwitchRow {
        width: 300
        brand: RavuBrand.light
        title: "Natural Scrolling"
        explanation: "Two-line label"
        property int writes: 0
        checked: false
        onToggled: value => { writes += 1; checked = value }
    })");
    QQuickItem* control = scene.find("switch");
    QQuickItem* knob = QmlScene::findIn(control, "switchKnob").value(0);
    QQuickItem* track = QmlScene::findIn(control, "switchTrack").value(0);
    ASSERT_TRUE(knob && track);
    EXPECT_DOUBLE_EQ(control->width(), 40);
    EXPECT_DOUBLE_EQ(control->height(), 23);
    EXPECT_DOUBLE_EQ(knob->x(), 2);
    scene.click(control);
    EXPECT_EQ(scene.root()->property("writes").toInt(), 1);
    EXPECT_TRUE(scene.root()->property("checked").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(knob->x(), 40.0 - 19 - 2); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return track->property("color").value<QColor>() == QColor::fromRgbF(0.19f, 0.82f, 0.35f); }, 2000));
}

TEST(RavuSwitch, AnOwnerThatRefusesKeepsTheSwitchWhereItWas) {
    QmlScene scene(R"(RavuSwitch {
        brand: RavuBrand.dark
        property int asked: 0
        onToggled: asked += 1
    })");
    scene.click(scene.root());
    scene.click(scene.root());
    EXPECT_EQ(scene.root()->property("asked").toInt(), 2);
    EXPECT_FALSE(scene.root()->property("checked").toBool());
}

TEST(SegmentedBar, SegmentsFollowTheBindingAndEveryClickWrites) {
    QmlScene scene(R"(SegmentedBar {
        width: 300
        brand: RavuBrand.light
        options: [{ value: "hold", title: "Hold" }, { value: "toggle", title: "Toggle" }, { value: "hold", title: "Hold again" }]
        selection: "hold"
        property var written: []
        onChosen: value => { written = written.concat([value]); selection = value }
    })");
    QQuickItem* first = scene.find("segment0");
    QQuickItem* second = scene.find("segment1");
    QQuickItem* third = scene.find("segment2");
    EXPECT_TRUE(first->property("selected").toBool());
    EXPECT_FALSE(second->property("selected").toBool());
    EXPECT_TRUE(third->property("selected").toBool());  // equal values are both selected
    EXPECT_NEAR(first->width(), second->width(), 1.0);
    scene.click(first);  // already selected: still written
    scene.click(second);
    EXPECT_EQ(scene.root()->property("written").toStringList(), (QStringList{"hold", "toggle"}));
    EXPECT_TRUE(second->property("selected").toBool());
    EXPECT_FALSE(first->property("selected").toBool());

    scene.root()->setProperty("selection", "neither");
    EXPECT_FALSE(first->property("selected").toBool() || second->property("selected").toBool());
}

TEST(SegmentedBar, EmptyAndSingleOptionLists) {
    QmlScene empty(R"(SegmentedBar { width: 200; brand: RavuBrand.dark; options: [] })");
    EXPECT_TRUE(empty.findAll("segment0").isEmpty());
    EXPECT_DOUBLE_EQ(empty.root()->implicitHeight(), 6);

    QmlScene single(
        R"(SegmentedBar { width: 200; brand: RavuBrand.dark; options: [{ value: 1, title: "Only" }]; selection: 1 })");
    QQuickItem* only = single.find("segment0");
    EXPECT_NEAR(only->width(), 200 - 6, 0.5);
}

TEST(StatusBadge, InactiveFadesWhateverItsColourAndLongTitlesWiden) {
    QmlScene scene(R"(Row {
        StatusBadge { objectName: "off"; brand: RavuBrand.dark; title: "USB"; active: false; activeColor: "red" }
        StatusBadge { objectName: "on"; brand: RavuBrand.dark; title: "USB"; active: true; activeColor: "red" }
        StatusBadge { objectName: "long"; brand: RavuBrand.dark; title: "A very long badge title that stays on one line"; active: true }
    })");
    auto dotColor = [&](const char* name) {
        return QmlScene::findIn(scene.find(name), "badgeDot").value(0)->property("color").value<QColor>();
    };
    auto titleColor = [&](const char* name) {
        return QmlScene::findIn(scene.find(name), "badgeTitle").value(0)->property("color").value<QColor>();
    };
    EXPECT_NEAR(dotColor("off").alphaF(), 0.28, 0.01);
    EXPECT_EQ(dotColor("on"), QColor("red"));
    EXPECT_EQ(titleColor("on"), QColor("white"));
    EXPECT_NEAR(titleColor("off").alphaF(), 0.58, 0.01);
    QQuickItem* longTitle = QmlScene::findIn(scene.find("long"), "badgeTitle").value(0);
    EXPECT_EQ(longTitle->property("lineCount").toInt(), 1);
    EXPECT_GT(scene.find("long")->width(), scene.find("on")->width() * 3);
}

TEST(ChecklistRow, DoneShowsTheCheckAndNoButton) {
    QmlScene scene(R"(Column {
        width: 400
        property int actions: 0
        ChecklistRow { objectName: "done"; width: 400; brand: RavuBrand.light; done: true; title: "A"; subtitle: "a"; actionLabel: "Allow"; onAction: parent.actions += 1 }
        ChecklistRow { objectName: "todo"; width: 400; brand: RavuBrand.light; done: false; title: "B"; subtitle: "b"; actionLabel: "Allow"; onAction: parent.actions += 1 }
    })");
    auto part = [&](const char* row, const char* name) { return QmlScene::findIn(scene.find(row), name).value(0); };
    EXPECT_FALSE(part("done", "checklistAction")->isVisible());
    EXPECT_EQ(part("done", "checkSymbol")->property("name").toString(), "checkmark.circle.fill");
    EXPECT_EQ(part("done", "checkSymbol")->property("color").value<QColor>(), QColor::fromRgbF(0.19f, 0.82f, 0.35f));
    EXPECT_TRUE(part("todo", "checklistAction")->isVisible());
    EXPECT_EQ(part("todo", "checkSymbol")->property("name").toString(), "circle.dashed");
    scene.click(part("todo", "checklistAction"));
    EXPECT_EQ(scene.root()->property("actions").toInt(), 1);
}

}  // namespace
}  // namespace ravu
