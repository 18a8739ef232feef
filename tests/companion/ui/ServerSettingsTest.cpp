/*
 * Checks the settings object in both directions between the views and the server's record. A write
 * from QML or C++ names a field by its key; the tests then look at the server's typed settings,
 * its change signal and the snapshots a connected client receives. A value that does not fit its
 * field must leave the record as it was. In the other direction, a client's update must show up in
 * the next read.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include "companion/ui/JsonVariant.h"
#include "testing/companion/ui/ViewFixture.h"

// The settings record as the views read and write it, against a real server.
namespace ravu {
namespace {

using testing::snapshotsReceived;
using testing::spinUntil;

// Writes one field the way a QML handler does.
void writeFromQml(ui::ServerSettings& settings, const char* key, const QVariant& value) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The call passes through a JavaScript function with untyped arguments, so key and value reach
    // write() converted as they would be from a handler in a view.
    component.setData("import QtQml\nQtObject { function write(target, key, value) { target.write(key, value) } }",
                      QUrl(QStringLiteral("file:///writer.qml")));
    // Declared after the engine so that it is destroyed before the engine it was created in.
    std::unique_ptr<QObject> writer(component.create());
    ASSERT_TRUE(writer) << component.errorString().toStdString();
    // True only says that the QML function ran. It does not tell whether write() took the value,
    // so callers have to look at the settings afterwards.
    ASSERT_TRUE(QMetaObject::invokeMethod(writer.get(), "write",
                                          Q_ARG(QVariant, QVariant::fromValue<QObject*>(&settings)),
                                          Q_ARG(QVariant, QString::fromUtf8(key)), Q_ARG(QVariant, value)));
}

TEST(ServerSettings, EachWriteChangesOneFieldThroughTheServer) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    ui::ServerSettings& settings = *fixture.settings;
    struct Case {
        const char* key;
        QVariant value;
        std::function<bool(const ControlSettings&)> stored;
    };
    // Each value must differ from what the server holds at that point, or the expected single
    // settingsChanged would not come. scrollSpeed is given as the integer 1 to show that a whole
    // number from QML is accepted for a floating-point field.
    const Case cases[] = {
        {"pointerSpeed", 3.5, [](const auto& s) { return s.pointerSpeed == 3.5; }},
        {"scrollSpeed", 1, [](const auto& s) { return s.scrollSpeed == 1.0; }},
        {"naturalScrolling", false, [](const auto& s) { return !s.naturalScrolling; }},
        {"dictationMode", "macShortcut",
         [](const auto& s) { return s.dictationMode == DictationEngineMode::macShortcut; }},
        {"threeFingerHorizSwipe", "navigatePages",
         [](const auto& s) { return s.threeFingerHorizSwipe == RavuSwipeHorizMapping::navigatePages; }},
        {"dictationShortcutKey", "", [](const auto& s) { return s.dictationShortcutKey.empty(); }},
        {"dictationShortcutModifiers", QVariantList{"command", "shift"},
         [](const auto& s) { return s.dictationShortcutModifiers.size() == 2; }},
        {"macPowerMode", "keepDisplayAwake",
         [](const auto& s) { return s.macPowerMode == PowerMode::keepDisplayAwake; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ControlSettings before = fixture.server->settings();
        QSignalSpy changes(fixture.server.operator->(), &RavuServer::settingsChanged);
        writeFromQml(settings, c.key, c.value);
        EXPECT_TRUE(c.stored(fixture.server->settings()));
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(settings.value(c.key), ui::variantFromJson(encodeJson(fixture.server->settings())[c.key]));
        // Counts what arrived since the previous call, so each turn of the loop expects one again.
        EXPECT_EQ(snapshotsReceived(client), 1);
        // Nothing but the one field changed.
        ControlSettings expected = fixture.server->settings();
        // Takes the record from before the write, replaces the one key with its new value and
        // decodes it. If the write had touched a second field, this result would differ from the
        // server's settings.
        JsonValue record = encodeJson(before);
        record[c.key] = encodeJson(expected)[c.key];
        EXPECT_EQ(decodeJson<ControlSettings>(record, CodingPath{}), expected);
    }
    // write() hands an unchanged value over as well: the settings handling runs, nothing is
    // notified.
    QSignalSpy changes(fixture.server.operator->(), &RavuServer::settingsChanged);
    EXPECT_TRUE(settings.write("pointerSpeed", 3.5));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(snapshotsReceived(client), 1);
    // A refused value, unlike an unchanged one, does not reach the client as a snapshot.
    EXPECT_FALSE(settings.write("pointerSpeed", "fast"));
    EXPECT_EQ(snapshotsReceived(client), 0);
}

TEST(ServerSettings, AValueTheFieldCannotHoldIsRefused) {
    testing::ViewFixture fixture;
    ui::ServerSettings& settings = *fixture.settings;
    const ControlSettings before = fixture.server->settings();
    // Covers an unknown name for an enumeration, text for a flag, text for a number, a number that
    // is not finite, text for a list and a number where a name is expected.
    const std::pair<const char*, QVariant> refused[] = {
        {"dictationMode", "sideways"},
        {"naturalScrolling", "yes"},
        {"pointerSpeed", "fast"},
        {"pointerSpeed", std::numeric_limits<double>::infinity()},
        {"dictationShortcutModifiers", "x"},
        {"macPowerMode", 2},
    };
    for (const auto& [key, value] : refused) {
        SCOPED_TRACE(key);
        writeFromQml(settings, key, value);
        EXPECT_EQ(settings.value(key), ui::variantFromJson(encodeJson(before)[key]));
    }
    EXPECT_EQ(fixture.server->settings(), before);
    // An unknown key is refused when written and reads as an invalid variant, which is distinct
    // from a field holding an empty value.
    EXPECT_FALSE(settings.write("notAField", true));
    EXPECT_FALSE(settings.value("notAField").isValid());
}

TEST(ServerSettings, ReadsFollowAClientsUpdate) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    ControlSettings update = fixture.server->settings();
    update.fourFingerVertSwipe = RavuSwipeVertMapping::off;
    update.streamDictationLive = true;
    // The update travels over a real connection, so the test waits for it. Both fields come in the
    // one message: once the first is seen, the second can be read without waiting.
    client.send(msg::UpdateSettings{update});
    EXPECT_TRUE(spinUntil([&] { return fixture.settings->value("streamDictationLive").toBool(); }));
    EXPECT_EQ(fixture.settings->value("fourFingerVertSwipe").toString(), QStringLiteral("off"));
}

}  // namespace
}  // namespace ravu
