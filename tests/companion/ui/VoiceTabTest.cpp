#include <gtest/gtest.h>

#include <QSignalSpy>

#include "companion/ui/TextFormats.h"
#include "companion/voice/polish/LlamaPolishPrompt.h"
#include "core/support/AtomicFile.h"
#include "testing/TinyChatModel.h"
#include "testing/companion/ui/ViewFixture.h"

// The Voice tab against a real server, dictation engine and local polisher; the polisher's model
// hub is a loopback server of the test.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttpServer;
using testing::spinUntil;
using testing::WindowScene;

QString settingOf(testing::ViewFixture& fixture, const char* key) { return fixture.settings->value(key).toString(); }

// Each control writes its field, once per change, and shows it when it changes elsewhere.
TEST(VoiceTab, SwitchesAndBarsWriteTheirFieldsAndFollowUpdates) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    WindowScene window(fixture, "voice");
    window.click("disclosureHeader");  // the engine bar lies in the closed group
    struct Case {
        std::function<void()> act;
        const char* key;
        QVariant stored;
    };
    const Case cases[] = {
        {[&] { window.toggle("smartPolish"); }, "smartPolishTranscripts", false},
        {[&] { window.toggle("liveTyping"); }, "streamDictationLive", true},
        {[&] { window.choose("engineBar", 1); }, "dictationMode", "localWhisper"},
        {[&] { window.choose("engineBar", 2); }, "dictationMode", "macShortcut"},
        {[&] { window.choose("behaviourBar", 1); }, "dictationShortcutBehavior", "toggle"},
        {[&] { window.choose("behaviourBar", 1); }, "dictationShortcutBehavior", "toggle"},  // again: still written
        {[&] { window.choose("engineBar", 0); }, "dictationMode", "appleNeural"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.act();
        EXPECT_EQ(fixture.settings->value(c.key), c.stored);
        EXPECT_EQ(testing::snapshotsReceived(client), 1);
    }
    EXPECT_FALSE(window.shows("localModelPanel"));

    ControlSettings update = fixture.server->settings();
    update.smartPolishTranscripts = true;
    update.streamDictationLive = false;
    update.dictationMode = DictationEngineMode::macShortcut;
    client.send(msg::UpdateSettings{update});
    ASSERT_TRUE(spinUntil([&] { return settingOf(fixture, "dictationMode") == "macShortcut"; }));
    EXPECT_TRUE(window.partIn("smartPolish", "switch")->property("checked").toBool());
    EXPECT_FALSE(window.partIn("liveTyping", "switch")->property("checked").toBool());
    EXPECT_TRUE(window.shows("localModelPanel"));
    EXPECT_EQ(window.text("engineTitle"), QStringLiteral("External Desktop Hotkey"));
    EXPECT_TRUE(window.shows("triggerKeyField"));
}

// Open while an alternative engine is chosen or the user opened it; the automatic engine closes it
// unless the user had opened it by hand.
TEST(VoiceTab, TheAlternativeEngineGroupOpensByTheRule) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "voice");
    QQuickItem* group = window.part("alternativeEngine");
    const auto open = [&] { return group->property("expanded").toBool(); };
    EXPECT_FALSE(open());
    EXPECT_EQ(window.text("engineTitle"), QStringLiteral("Whisper Offline"));

    window.click("disclosureHeader");
    EXPECT_TRUE(open());
    window.choose("engineBar", 1);
    EXPECT_TRUE(window.shows("whisperModelRow"));
    window.choose("engineBar", 0);
    EXPECT_TRUE(open()) << "opened by hand";
    window.click("disclosureHeader");
    EXPECT_FALSE(open());

    window.click("disclosureHeader");
    window.choose("engineBar", 2);
    window.click("disclosureHeader");  // closing has no visible effect while an alternative is chosen
    EXPECT_TRUE(open());
    window.choose("engineBar", 0);
    EXPECT_FALSE(open()) << "closed by hand before";
}

// The trigger key is stored as typed, one settings change per edit; an update from a client
// shows in the field and writes nothing back.
TEST(VoiceTab, TheTriggerKeyFieldWritesOnlyTheUsersEdits) {
    testing::ViewFixture fixture;
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    WindowScene window(fixture, "voice");
    window.click("disclosureHeader");
    window.choose("engineBar", 2);
    ASSERT_EQ(testing::snapshotsReceived(client), 1);
    QQuickItem* field = window.part("triggerKeyField");
    field->forceActiveFocus();
    QTest::keyClick(&window.scene().window(), Qt::Key_End);
    window.type("ab ");
    EXPECT_EQ(settingOf(fixture, "dictationShortcutKey"), QStringLiteral("f13ab "));
    EXPECT_EQ(testing::snapshotsReceived(client), 3);

    ControlSettings update = fixture.server->settings();
    update.dictationShortcutKey = "fn";
    QSignalSpy changes(&*fixture.server, &RavuServer::settingsChanged);
    client.send(msg::UpdateSettings{update});
    ASSERT_TRUE(spinUntil([&] { return field->property("text").toString() == QStringLiteral("fn"); }));
    testing::spinFor(50ms);
    EXPECT_EQ(changes.count(), 1) << "only the client's update";
}

TEST(VoiceTab, PickersWriteOnlyAUsersChoice) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "voice");
    window.click("disclosureHeader");
    window.choose("engineBar", 1);
    DictationEngine& engine = fixture.voice.engine();
    LocalLLMPolisher& polisher = fixture.polisher();

    QSignalSpy modelChanges(&polisher, &LocalLLMPolisher::selectedModelChanged);
    window.pick(window.part("polishModelPicker"), -1);
    EXPECT_EQ(polisher.selectedModel(), LocalPolishModelOption::qwen3_4B);
    EXPECT_EQ(modelChanges.count(), 1);
    polisher.setSelectedModel(LocalPolishModelOption::qwen25_1_5B);  // from elsewhere
    EXPECT_EQ(window.part("polishModelPicker")->property("currentIndex").toInt(), 1);
    EXPECT_EQ(modelChanges.count(), 2) << "the picker wrote nothing back";

    QSignalSpy whisperChanges(&engine, &DictationEngine::selectedModelChanged);
    window.pick(window.part("whisperModelPicker"), 2);  // two choices, one per key press
    EXPECT_EQ(engine.selectedModel(), WhisperModelOption::baseEn);
    EXPECT_EQ(whisperChanges.count(), 2);
    engine.setSelectedModel(WhisperModelOption::smallEn);
    EXPECT_EQ(window.part("whisperModelPicker")->property("currentIndex").toInt(), 1);
    EXPECT_EQ(whisperChanges.count(), 3) << "the picker wrote nothing back";
}

// Choosing Whisper starts the chosen model's load through the server's handling; a failed load
// stays failed until "Prewarm"; another model's choice loads that one, so what clients are told
// is in use is what is loaded.
TEST(VoiceTab, PrewarmLoadsTheChosenWhisperModelAndTheStatusFollows) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "voice");
    DictationEngine& engine = fixture.voice.engine();
    const auto status = [&] { return window.text("whisperStatus"); };
    const auto badge = [&] { return window.part("readinessBadge")->property("title").toString(); };
    const auto readyLabel = [](WhisperModelOption model) {
        return QStringLiteral("Downloaded on demand from Hugging Face \u00b7 Status: Ready (%1)")
            .arg(QString::fromUtf8(modelIdentifier(model).data()));
    };
    const auto place = [&](WhisperModelOption model) {
        ASSERT_FALSE(writeFileAtomically(fixture.voice.models / std::string(modelFile(model).fileName), "model"));
    };

    window.click("disclosureHeader");
    window.choose("engineBar", 1);  // the model is on no hub: the load fails
    ASSERT_TRUE(spinUntil([&] { return engine.loadState().kind == WhisperLoadState::Kind::failed; }));
    EXPECT_EQ(status(), QStringLiteral("Downloaded on demand from Hugging Face \u00b7 Status: Error: Download failed "
                                       "(HTTP 404)"));
    EXPECT_EQ(badge(), QStringLiteral("On Demand"));
    testing::spinFor(50ms);
    EXPECT_EQ(engine.loadState().kind, WhisperLoadState::Kind::failed) << "no retry by itself";

    place(WhisperModelOption::largeV3Turbo);
    window.click("prewarmButton");
    ASSERT_TRUE(spinUntil([&] { return status() == readyLabel(WhisperModelOption::largeV3Turbo); }));
    EXPECT_EQ(badge(), QStringLiteral("Ready"));
    EXPECT_TRUE(window.part("readinessBadge")->property("active").toBool());

    place(WhisperModelOption::smallEn);
    window.pick(window.part("whisperModelPicker"), 1);
    EXPECT_EQ(engine.selectedModel(), WhisperModelOption::smallEn);
    EXPECT_TRUE(spinUntil([&] { return status() == readyLabel(WhisperModelOption::smallEn); }));
}

TEST(VoiceTab, TheDictionaryEditorWritesEveryEditAndOnlyEdits) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "voice");
    LocalLLMPolisher& polisher = fixture.polisher();
    QSignalSpy edits(&polisher, &LocalLLMPolisher::customDictionaryChanged);
    polisher.setCustomDictionary("Ravu");
    QQuickItem* editor = window.part("dictionaryEditor");
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Ravu"));
    EXPECT_EQ(edits.count(), 1) << "showing it wrote nothing";

    editor->forceActiveFocus();
    QTest::keyClick(&window.scene().window(), Qt::Key_End, Qt::ControlModifier);
    window.type(", Ada");
    EXPECT_EQ(polisher.customDictionary(), "Ravu, Ada");
    EXPECT_EQ(edits.count(), 1 + 5);
    EXPECT_EQ(readWholeFile(fixture.folder / "support" / "Ravu" / "dictionary.txt"), "Ravu, Ada");
}

// The model row through download, cancel, failure and loading to ready, against the test's own
// model hub.
TEST(VoiceTab, TheLocalModelRowFollowsTheDownload) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "voice");
    LoopbackHttpServer& hub = fixture.voice.hub;
    QQuickItem* picker = window.part("polishModelPicker");
    EXPECT_TRUE(window.shows("downloadButton"));
    EXPECT_EQ(window.text("downloadButton"), QStringLiteral("Download"));

    // An eighth of an announced 8000 bytes arrives, then nothing: 13%, and the total shown is the
    // model's expected size, never the smaller announced one.
    hub.pushReply({.behaviour = LoopbackHttpServer::Behaviour::stall,
                   .body = "GGUF" + std::string(996, '\0'),
                   .contentLength = 8000});
    window.click("downloadButton");
    ASSERT_TRUE(spinUntil([&] { return window.shows("cancelButton"); }));
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_TRUE(window.shows("downloadProgress"));
    ASSERT_TRUE(spinUntil([&] { return window.text("downloadPercent") == QStringLiteral("13%"); }))
        << window.text("downloadPercent").toStdString();
    EXPECT_EQ(window.text("downloadAmount"), ui::TextFormats::dataSize(1000) + QStringLiteral(" of 1.1 GB"));
    EXPECT_DOUBLE_EQ(window.part("downloadBar")->property("value").toDouble(), 0.125);
    window.click("cancelButton");
    ASSERT_TRUE(spinUntil([&] { return window.shows("downloadButton"); }));
    EXPECT_FALSE(window.shows("downloadProgress"));
    EXPECT_TRUE(picker->isEnabled());

    hub.pushReply({.status = 404});
    window.click("downloadButton");
    ASSERT_TRUE(spinUntil([&] { return window.shows("polishFailure"); }));
    EXPECT_EQ(window.text("downloadButton"), QStringLiteral("Retry"));
    EXPECT_FALSE(window.text("polishFailure").isEmpty());

    // The whole file: downloading, then loading with its spinner, then ready.
    std::vector<std::pair<QString, bool>> seen;  // each state with whether the spinner showed
    QObject::connect(&*fixture.dictationPanel, &ui::DictationPanel::polisherChanged, [&] {
        const QString state = fixture.dictationPanel->polishState();
        if (seen.empty() || seen.back().first != state) seen.emplace_back(state, window.shows("loadingIndicator"));
    });
    const auto model = testing::tinyChatModel(LlamaPolishPrompt::staticPrefix(), {.reply = {"Polished", "."}});
    ASSERT_FALSE(model.empty());
    hub.pushReply({.body = *readWholeFile(model)});
    window.click("downloadButton");
    ASSERT_TRUE(spinUntil([&] { return window.shows("readyMark"); }, 60s));
    const std::vector<std::pair<QString, bool>> expected = {
        {"downloading", false}, {"loading", true}, {"ready", false}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(window.shows("polishFailure"));
    EXPECT_EQ(window.part("polishStatus")->property("color").value<QColor>().rgb(),
              QColor::fromRgbF(0.19, 0.82, 0.35).rgb());
}

// A model whose context cannot hold the polish prompt fails its load, and the tab says why.
TEST(VoiceTab, AModelTooSmallForThePromptShowsWhy) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "voice");
    ASSERT_TRUE(fixture.loadLocalModel({.merges = 300}));
    ASSERT_TRUE(spinUntil([&] { return window.shows("polishFailure"); }, 60s));
    EXPECT_EQ(window.text("polishFailure"), QStringLiteral("This model's context is too small for the polish prompt"));
    EXPECT_EQ(window.text("downloadButton"), QStringLiteral("Retry"));
    EXPECT_EQ(fixture.voice.hub.requestCount(), 0u);
}

}  // namespace
}  // namespace ravu
