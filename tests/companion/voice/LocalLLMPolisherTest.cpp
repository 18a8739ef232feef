/*
 * Tests how the on-device polisher picks a model, keeps its dictionary, captures context, loads
 * and answers, driven through PolisherFixture. A test that depends on stored preferences, memory
 * size or a model present at start sets these up before make(), because construction already picks
 * the model and starts loading its file. Load results and answers arrive while the fixture waits,
 * so a state checked straight after a call is the one that call set itself. The tests of the model
 * table and of the state labels need no polisher and pin exact text.
 */
#include <gtest/gtest.h>

#include "PolisherFixture.h"
#include "core/support/AtomicFile.h"

namespace ravu {
namespace {

using testing::PolisherFixture;
using Kind = LocalPolishState::Kind;
using Model = LocalPolishModelOption;

// The text expected whenever the dictionary file gives nothing usable. The dictionary test also
// pins its length of 175 bytes, so adding or dropping a term here means changing that number too.
constexpr const char* kDefaultDictionary =
    "Ravu, Trackpad, Keyboard, Wispr Flow, Vision Pro, Apple Watch, iPad, iPhone, TestFlight, Xcode, Qt Quick, "
    "Vercel, GitHub, PostHog, Tailscale, Claude, ChatGPT, Mac mini, QWERTY";

TEST(LocalPolishModelOption, TwoModelsByFileName) {
    EXPECT_EQ(rawValue(Model::qwen3_4B), "Qwen3-4B-Instruct-2507-Q4_K_M.gguf");
    EXPECT_EQ(displayName(Model::qwen3_4B), "Qwen3 4B");
    EXPECT_EQ(expectedBytes(Model::qwen3_4B), 2'497'281'120);
    EXPECT_EQ(
        downloadUrl(Model::qwen3_4B, "https://hub.example"),
        "https://hub.example/unsloth/Qwen3-4B-Instruct-2507-GGUF/resolve/main/Qwen3-4B-Instruct-2507-Q4_K_M.gguf");
    EXPECT_EQ(rawValue(Model::qwen25_1_5B), "qwen2.5-1.5b-instruct-q4_k_m.gguf");
    EXPECT_EQ(displayName(Model::qwen25_1_5B), "Qwen2.5 1.5B");
    EXPECT_EQ(expectedBytes(Model::qwen25_1_5B), 1'117'320'736);
    EXPECT_EQ(downloadUrl(Model::qwen25_1_5B, "https://hub.example"),
              "https://hub.example/Qwen/Qwen2.5-1.5B-Instruct-GGUF/resolve/main/qwen2.5-1.5b-instruct-q4_k_m.gguf");
    EXPECT_EQ(allCases<Model>(), (std::array<Model, 2>{Model::qwen3_4B, Model::qwen25_1_5B}));
    // The lookup takes the whole file name: the same name without ".gguf" matches no model.
    EXPECT_EQ(enumFromRaw<Model>("qwen2.5-1.5b-instruct-q4_k_m"), std::nullopt);
}

TEST(LocalPolishState, LabelsAsTheInterfaceShowsThem) {
    // The percentage is rounded to the nearest whole number, not cut off: 0.005 is 0.5% and shows
    // as 1%, while 0.994 is 99.4% and shows as 99%.
    const std::pair<LocalPolishState, std::string> cases[] = {
        {LocalPolishState::downloading(0), "Downloading on-device LLM\u2026 0%"},
        {LocalPolishState::downloading(0.005), "Downloading on-device LLM\u2026 1%"},
        {LocalPolishState::downloading(0.994), "Downloading on-device LLM\u2026 99%"},
        {LocalPolishState::ready("Qwen2.5 1.5B"), "Qwen2.5 1.5B Active on CPU ($0 local)"},
        {LocalPolishState::failed("Download failed (HTTP 404)"), "Error: Download failed (HTTP 404)"},
        {LocalPolishState::notDownloaded(), "Not downloaded (optional 1-click install)"},
        {LocalPolishState::loading(), "Loading on CPU\u2026"},
    };
    for (const auto& [state, label] : cases) EXPECT_EQ(state.label(), label);
}

TEST(LocalLLMPolisher, ChoosesTheStoredModelElseOneThatFitsTheMemory) {
    struct Case {
        std::optional<std::string> stored;
        std::uint64_t memory;
        Model expected;
    };
    // With nothing stored, 12 GiB is the first size that gets the 4B model, and one byte less gets
    // the 1.5B model. A stored name that matches a model wins over the memory rule in both
    // directions: 1.5B on 64 GiB, 4B on 4 GiB. An unknown name such as "llama.gguf" counts as no
    // choice, so 16 GiB leads to the 4B model.
    const Case cases[] = {
        {std::nullopt, 8 * PolisherFixture::kGiB, Model::qwen25_1_5B},
        {std::nullopt, 12 * PolisherFixture::kGiB - 1, Model::qwen25_1_5B},
        {std::nullopt, 12 * PolisherFixture::kGiB, Model::qwen3_4B},
        {std::nullopt, 16 * PolisherFixture::kGiB, Model::qwen3_4B},
        {"llama.gguf", 16 * PolisherFixture::kGiB, Model::qwen3_4B},
        {"qwen2.5-1.5b-instruct-q4_k_m.gguf", 64 * PolisherFixture::kGiB, Model::qwen25_1_5B},
        {"Qwen3-4B-Instruct-2507-Q4_K_M.gguf", 4 * PolisherFixture::kGiB, Model::qwen3_4B},
    };
    for (const auto& c : cases) {
        PolisherFixture f;
        if (c.stored) f.preferences.setString(LocalLLMPolisher::kSelectedModelKey, *c.stored);
        // Must be set before make(), since environment() reads the value only when the polisher is
        // built.
        f.physicalMemory = c.memory;
        const auto& polisher = f.make();
        EXPECT_EQ(polisher.selectedModel(), c.expected) << c.stored.value_or("none") << " " << c.memory;
        EXPECT_EQ(polisher.state(), LocalPolishState::notDownloaded());
        // A default is worked out but not stored: a missing key stays missing, and the unknown
        // "llama.gguf" stays as it was.
        EXPECT_EQ(f.preferences.stringValue(LocalLLMPolisher::kSelectedModelKey), c.stored) << "not written";
        EXPECT_FALSE(std::filesystem::exists(f.supportFolder() / "Ravu" / "dictionary.txt")) << "not written";
    }
}

TEST(LocalLLMPolisher, DictionaryComesFromItsFileUnlessThatIsBlankOrNotText) {
    // Blank covers line ends, spaces and tabs. The lone byte e9 is not valid UTF-8, which makes
    // the whole file unusable even though "Ravu" before it is readable. Usable text is taken over
    // unchanged, with its leading spaces and final newline.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, kDefaultDictionary},     {"\n\n\r\n", kDefaultDictionary},
        {" \t ", kDefaultDictionary},           {std::string("Ravu, caf\xe9"), kDefaultDictionary},
        {"  Ravu, Linux\n", "  Ravu, Linux\n"},
    };
    for (const auto& [file, expected] : cases) {
        PolisherFixture f;
        const auto path = f.supportFolder() / "Ravu" / "dictionary.txt";
        if (file) {
            std::filesystem::create_directories(path.parent_path());
            // The write returns an error value, so false means success; the same holds for the
            // other uses of this call here.
            ASSERT_FALSE(writeFileAtomically(path, *file));
        }
        EXPECT_EQ(f.make().customDictionary(), expected);
    }
    EXPECT_EQ(std::string(kDefaultDictionary).size(), 175u) << "19 terms";
}

TEST(LocalLLMPolisher, EveryDictionaryAssignmentWritesTheFile) {
    PolisherFixture f;
    auto& polisher = f.make();
    const auto path = f.supportFolder() / "Ravu" / "dictionary.txt";
    int changes = 0;
    QObject::connect(&polisher, &LocalLLMPolisher::customDictionaryChanged, &polisher, [&] { ++changes; });
    polisher.setCustomDictionary("Ravu, Debian");
    EXPECT_EQ(readWholeFile(path), "Ravu, Debian");
    // With the file gone, only a real second write can bring it back, so an assignment that skips
    // equal text would be caught.
    std::filesystem::remove(path);
    polisher.setCustomDictionary("Ravu, Debian");
    EXPECT_EQ(readWholeFile(path), "Ravu, Debian") << "also the same text";
    // The signal follows a change of text, the write follows the assignment: two assignments of
    // the same text make two writes but one signal.
    EXPECT_EQ(changes, 1);
}

TEST(LocalLLMPolisher, LoadsTheModelOnDiskAtStartAndPolishesWithTiming) {
    PolisherFixture f;
    // The model answers in two pieces, and the polisher has to join them into "Hello, world.".
    f.placeModel(Model::qwen25_1_5B, {.reply = {"Hello", ", world."}});
    auto& polisher = f.make();
    // Loading has begun by the time make() returns, without a call to preloadIfDownloaded().
    EXPECT_EQ(polisher.state(), LocalPolishState::loading());
    ASSERT_TRUE(f.waitForReady());
    EXPECT_EQ(polisher.state(), LocalPolishState::ready("Qwen2.5 1.5B"));
    EXPECT_EQ(polisher.lastPolishDurationMs(), std::nullopt);

    const ActiveDictationContext context{.appName = "Notes", .windowTitle = {}, .customVocabulary = {}};
    EXPECT_EQ(f.polish("hello world", context), "Hello, world.");
    // The fixture's clock moves 25 ms per reading, so exactly 25 shows that the duration spans two
    // successive readings; a further reading in between would give 50.
    EXPECT_EQ(polisher.lastPolishDurationMs(), 25) << "one clock step between the two readings";
    EXPECT_EQ(f.workspace.nameReads(), 0) << "the given context is used";

    polisher.preloadIfDownloaded();
    // A second load would show up here as the loading state.
    EXPECT_EQ(polisher.state(), LocalPolishState::ready("Qwen2.5 1.5B")) << "the ready model is not loaded again";
}

TEST(LocalLLMPolisher, AnswersNothingUnlessReadyAndNothingForUnusableAnswers) {
    PolisherFixture f;
    auto& polisher = f.make();
    EXPECT_EQ(f.polish("not downloaded yet"), std::nullopt);
    EXPECT_EQ(f.workspace.nameReads(), 0) << "no context captured";

    // The file appears after the polisher was built, so nothing is loaded until
    // preloadIfDownloaded() looks for it again.
    f.placeModel(Model::qwen25_1_5B, {.silent = true});
    polisher.preloadIfDownloaded();
    EXPECT_EQ(f.polish("still loading"), std::nullopt);
    ASSERT_TRUE(f.waitForReady());
    EXPECT_EQ(f.polish("an empty answer is no answer"), std::nullopt);
    EXPECT_EQ(polisher.lastPolishDurationMs(), 25) << "the model did answer";
    // The count covers all three requests in this test, so the one made while loading captured no
    // context either.
    EXPECT_EQ(f.workspace.nameReads(), 1) << "the context is captured when none is given";
}

TEST(LocalLLMPolisher, CapturesTheContextWithTheTitleOnlyUnderInputAccess) {
    PolisherFixture f;
    auto& polisher = f.make();
    polisher.setCustomDictionary("Ravu");
    // The title is trimmed first and then cut to 90 characters. Trimming drops the two leading
    // spaces and the tail, which leaves 120 characters, and the cut keeps 90 times 'a'. Cutting
    // before trimming would leave only 88.
    const std::string longTitle = "  " + std::string(100, 'a') + "\u00e9" + std::string(19, 'b') + " \n";
    struct Case {
        std::optional<std::string> app;
        std::optional<std::string> title;
        bool access;
        ActiveDictationContext expected;
    };
    // The vocabulary is the polisher's current dictionary. Without an active application the title
    // is dropped, even when the workspace still has one ("stale"). An application whose name is
    // empty is still an application, so its title is kept.
    const Case cases[] = {
        {"Slack", " general \n", true, {"Slack", "general", "Ravu"}},
        {"Slack", " general \n", false, {"Slack", "", "Ravu"}},
        {"Editor", longTitle, true, {"Editor", std::string(90, 'a'), "Ravu"}},
        {"", "Untitled", true, {"", "Untitled", "Ravu"}},
        {"Editor", std::nullopt, true, {"Editor", "", "Ravu"}},
        {std::nullopt, "stale", true, {"", "", "Ravu"}},
    };
    for (const auto& c : cases) {
        // One polisher serves all cases, so window and access have to be looked up anew on each
        // capture.
        f.workspace.setActiveWindow(c.app, c.title);
        f.access.set({.inputInjection = c.access, .screenCapture = true});
        // The counter runs on through all cases, so only the difference made by this one capture
        // counts.
        const int titleReads = f.workspace.titleReads();
        EXPECT_EQ(polisher.captureDictationContext(), c.expected) << c.app.value_or("none");
        if (!c.access) {
            EXPECT_EQ(f.workspace.titleReads(), titleReads) << "the title is not even read";
        }
    }
}

TEST(LocalLLMPolisher, ALoadFailureIsShownAndTheFileKept) {
    PolisherFixture f;
    std::filesystem::create_directories(f.modelPath(Model::qwen25_1_5B).parent_path());
    // The content begins with the right four letters, so it is the attempt to load it that has to
    // fail.
    ASSERT_FALSE(writeFileAtomically(f.modelPath(Model::qwen25_1_5B), "GGUF, but damaged"));
    auto& polisher = f.make();
    ASSERT_TRUE(f.waitForState(Kind::failed));
    // The message names the file only, not the folder it lies in.
    EXPECT_EQ(polisher.state(),
              LocalPolishState::failed("Could not load GGUF model at qwen2.5-1.5b-instruct-q4_k_m.gguf"));
    EXPECT_EQ(polisher.stateLabel().toStdString(),
              "Error: Could not load GGUF model at qwen2.5-1.5b-instruct-q4_k_m.gguf");
    EXPECT_TRUE(std::filesystem::exists(f.modelPath(Model::qwen25_1_5B)));
    EXPECT_EQ(f.polish("hello"), std::nullopt);
}

TEST(LocalLLMPolisher, AModelChangeCancelsTheLoadUnderWay) {
    PolisherFixture f;
    f.placeModel(Model::qwen25_1_5B);
    f.placeModel(Model::qwen3_4B, {.seed = 9});
    auto& polisher = f.make();  // starts loading the 1.5B model
    // No events have been handled since make(), so the first load cannot have reported yet when
    // the choice changes.
    polisher.setSelectedModel(Model::qwen3_4B);
    ASSERT_TRUE(f.waitForReady());
    EXPECT_EQ(polisher.state(), LocalPolishState::ready("Qwen3 4B"));
    // The fixture records each state change, so a ready state that was shown only briefly would be
    // found too.
    for (const auto& state : f.states) EXPECT_NE(state, LocalPolishState::ready("Qwen2.5 1.5B"));
    EXPECT_EQ(f.preferences.stringValue(LocalLLMPolisher::kSelectedModelKey), "Qwen3-4B-Instruct-2507-Q4_K_M.gguf");

    // A load whose model is no longer the chosen one never reports ready, also when the chosen
    // model has no file and so starts no load of its own.
    std::filesystem::remove(f.modelPath(Model::qwen3_4B));
    polisher.setSelectedModel(Model::qwen25_1_5B);
    EXPECT_EQ(polisher.state(), LocalPolishState::loading());
    polisher.setSelectedModel(Model::qwen3_4B);
    EXPECT_EQ(polisher.state(), LocalPolishState::notDownloaded());
    std::optional<bool> done;
    polisher.shutdown([&] { done = true; });  // queued behind the load: that has ended when this runs
    ASSERT_TRUE(testing::waitUntil([&] { return done.has_value(); }));
    EXPECT_EQ(polisher.state(), LocalPolishState::notDownloaded());
}

TEST(LocalLLMPolisher, ChoosingAModelWithoutFileShowsNotDownloadedWhileTheOtherStaysLoaded) {
    PolisherFixture f;
    f.placeModel(Model::qwen25_1_5B, {.reply = {"Fine."}});
    auto& polisher = f.make();
    ASSERT_TRUE(f.waitForReady());
    polisher.setSelectedModel(Model::qwen3_4B);
    EXPECT_EQ(polisher.state(), LocalPolishState::notDownloaded());
    // The choice decides, not what is in memory: a loaded model is not used in place of the chosen
    // one.
    EXPECT_EQ(f.polish("hello"), std::nullopt);
    polisher.setSelectedModel(Model::qwen25_1_5B);
    ASSERT_TRUE(f.waitForReady());
    EXPECT_EQ(f.polish("fine"), "Fine.");
}

TEST(LocalLLMPolisher, ShutdownReleasesTheModelAndKeepsTheState) {
    PolisherFixture f;
    f.placeModel(Model::qwen25_1_5B, {.reply = {"Fine."}});
    auto& polisher = f.make();
    ASSERT_TRUE(f.waitForReady());
    std::optional<bool> done;
    polisher.shutdown([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done.has_value(); }));
    // The state still says ready after shutdown(), so ready alone does not promise an answer from
    // then on.
    EXPECT_EQ(polisher.state(), LocalPolishState::ready("Qwen2.5 1.5B"));
    EXPECT_EQ(f.polish("fine"), std::nullopt) << "the runtime holds no model any more";
}

}  // namespace
}  // namespace ravu
