/*
 * Drives the polisher's model download against a loopback server that plays back queued replies. A
 * download moves the state from downloading through loading to ready, or to failed with a reason,
 * while two counters report bytes received and expected. The tests start one and then let it
 * finish, fail, be cancelled, be replaced or be cut off by a shutdown, and check what is left in
 * the state, the counters and the models folder. Replies are queued before the download that
 * consumes them.
 */
#include <gtest/gtest.h>

#include "PolisherFixture.h"
#include "companion/voice/models/ModelFileTransfer.h"
#include "core/support/AtomicFile.h"
#include "testing/SmallDisk.h"

namespace ravu {
namespace {

using testing::LoopbackHttpServer;
using testing::PolisherFixture;
using Kind = LocalPolishState::Kind;
using Model = LocalPolishModelOption;

constexpr const char* kSmallModelPath =
    "/Qwen/Qwen2.5-1.5B-Instruct-GGUF/resolve/main/qwen2.5-1.5b-instruct-q4_k_m.gguf";

std::string tinyModelBytes(const testing::TinyChatModelSpec& spec = {}) {
    return readWholeFile(testing::polishModel(spec)).value_or("");
}

// Announces 1 GiB, sends a few bytes and then nothing more, so the transfer stays under way until
// the client hangs up.
LoopbackHttpServer::Reply stalled() {
    return {
        .behaviour = LoopbackHttpServer::Behaviour::stall, .body = "GGUF and a little more", .contentLength = 1 << 30};
}

TEST(LocalLLMPolisherDownload, DownloadsChecksAndLoadsTheMissingModel) {
    PolisherFixture f;
    const auto model = tinyModelBytes({.reply = {"Downloaded."}});
    f.hub.pushReply({.body = model});
    auto& polisher = f.make();
    std::vector<std::pair<std::int64_t, std::int64_t>> counters;
    QObject::connect(&polisher, &LocalLLMPolisher::downloadProgressChanged, &polisher,
                     [&] { counters.emplace_back(polisher.downloadedBytes(), polisher.totalDownloadBytes()); });

    polisher.downloadAndLoadSelectedModel();
    // Checked before the test waits for anything, so the state must change within the call itself.
    EXPECT_EQ(polisher.state(), LocalPolishState::downloading(0));
    EXPECT_EQ(polisher.totalDownloadBytes(), 1'117'320'736) << "the expected size until the server tells";
    ASSERT_TRUE(f.waitForReady());
    EXPECT_EQ(f.hub.waitForRequest(0).path, kSmallModelPath);
    EXPECT_EQ(readWholeFile(f.modelPath(Model::qwen25_1_5B)), model);
    const auto size = static_cast<std::int64_t>(model.size());
    // The last report carries the real size on both sides, in place of the expected one.
    EXPECT_EQ(counters.back(), std::make_pair(size, size));
    for (const auto& state : f.states) {
        if (state.kind == Kind::downloading) {
            EXPECT_LE(state.fraction, 0.99) << "held below 100% until loaded";
        }
    }
    EXPECT_NE(std::find(f.states.begin(), f.states.end(), LocalPolishState::loading()), f.states.end());
    // The scripted reply proves that the downloaded file is the model now answering.
    EXPECT_EQ(f.polish("downloaded"), "Downloaded.");
}

TEST(LocalLLMPolisherDownload, AFailedDownloadShowsWhyAndLeavesNoFile) {
    PolisherFixture f;
    f.hub.pushReply({.status = 404});
    auto& polisher = f.make();
    polisher.downloadAndLoadSelectedModel();
    ASSERT_TRUE(f.waitForState(Kind::failed));
    EXPECT_EQ(polisher.stateLabel().toStdString(), "Error: Download failed (HTTP 404)");
    EXPECT_EQ(polisher.downloadedBytes(), 0);
    // A failure clears only the received count, while a cancel sets both counters to 0.
    EXPECT_EQ(polisher.totalDownloadBytes(), 1'117'320'736) << "kept";
    EXPECT_FALSE(std::filesystem::exists(f.modelPath(Model::qwen25_1_5B)));
    // The folder was made for the download, but no partial file may stay in it.
    EXPECT_TRUE(std::filesystem::is_empty(f.modelPath(Model::qwen25_1_5B).parent_path()));
}

TEST(LocalLLMPolisherDownload, AModelsFolderThatCannotBeMadeFailsAtOnce) {
    PolisherFixture f;
    std::filesystem::create_directories(f.supportFolder());
    // A plain file takes the folder's name, so the folder cannot be created. The failure shows
    // without any waiting, and the server is never asked.
    ASSERT_FALSE(writeFileAtomically(f.supportFolder() / "Ravu", "a file where the folder goes"));
    auto& polisher = f.make();
    polisher.downloadAndLoadSelectedModel();
    EXPECT_EQ(polisher.state().kind, Kind::failed);
    EXPECT_EQ(f.hub.requestCount(), 0u);
}

TEST(LocalLLMPolisherDownload, CancelStopsTheTransferAndLaterReportsChangeNothing) {
    PolisherFixture f;
    f.hub.pushReply(stalled());
    auto& polisher = f.make();
    polisher.downloadAndLoadSelectedModel();
    // Waits for the first bytes, so that the cancel meets a running transfer and not one about to
    // start.
    ASSERT_TRUE(testing::waitUntil([&] { return polisher.downloadedBytes() > 0; }));
    polisher.cancelDownload();
    EXPECT_EQ(polisher.state(), LocalPolishState::notDownloaded());
    EXPECT_EQ(polisher.downloadedBytes(), 0);
    EXPECT_EQ(polisher.totalDownloadBytes(), 0);

    // A new download at once; the stopped transfer's end must not touch it.
    f.hub.pushReply({.body = tinyModelBytes()});
    polisher.downloadAndLoadSelectedModel();
    EXPECT_TRUE(f.hub.waitForHangUp());
    ASSERT_TRUE(f.waitForReady());
    // Both downloads are for the same model, so the stopped one must not leave its partial file
    // behind the finished one.
    EXPECT_FALSE(std::filesystem::exists(partialDownloadPath(f.modelPath(Model::qwen25_1_5B))));
    EXPECT_EQ(std::count(f.states.begin(), f.states.end(), LocalPolishState::notDownloaded()), 2)
        << "the start and the cancel, not the stopped transfer's end";
}

TEST(LocalLLMPolisherDownload, ChoosingAModelStopsTheDownloadEvenTheSameOne) {
    PolisherFixture f;
    f.hub.pushReply(stalled());
    auto& polisher = f.make();
    polisher.downloadAndLoadSelectedModel();
    ASSERT_TRUE(testing::waitUntil([&] { return polisher.downloadedBytes() > 0; }));
    // This model is already the selected one. The call must still act as a cancel does and not
    // return early because nothing changed.
    polisher.setSelectedModel(Model::qwen25_1_5B);
    EXPECT_EQ(polisher.state(), LocalPolishState::notDownloaded());
    EXPECT_EQ(polisher.downloadedBytes(), 0);
    EXPECT_EQ(polisher.totalDownloadBytes(), 0);
    EXPECT_TRUE(f.hub.waitForHangUp());
}

TEST(LocalLLMPolisherDownload, RetryAfterAFailedLoadFetchesTheFileAgain) {
    PolisherFixture f;
    std::filesystem::create_directories(f.modelPath(Model::qwen25_1_5B).parent_path());
    ASSERT_FALSE(writeFileAtomically(f.modelPath(Model::qwen25_1_5B), "GGUF, truncated"));
    f.hub.pushReply({.body = tinyModelBytes({.reply = {"Repaired."}})});
    auto& polisher = f.make();
    // The polisher tries the file in place on its own, before any download is asked for.
    ASSERT_TRUE(f.waitForState(Kind::failed));
    // The file still exists, so a retry that only looked for it would load the same damaged bytes
    // and fail again.
    polisher.downloadAndLoadSelectedModel();
    EXPECT_EQ(polisher.state().kind, Kind::downloading);
    ASSERT_TRUE(f.waitForReady());
    EXPECT_EQ(f.hub.requestCount(), 1u);
    EXPECT_EQ(f.polish("repaired"), "Repaired.");
}

// A model that loads but cannot hold the polish prompt is not damaged: Retry tries it again
// without fetching it anew, and the reason stays in sight.
TEST(LocalLLMPolisherDownload, RetryAfterAContextTooSmallKeepsTheFile) {
    PolisherFixture f;
    f.placeModel(Model::qwen25_1_5B, {.merges = 300});
    auto& polisher = f.make();
    ASSERT_TRUE(f.waitForState(Kind::failed));
    EXPECT_EQ(polisher.stateLabel().toStdString(), "Error: This model's context is too small for the polish prompt");
    // The retry goes back to the file on disk. The zero request count below shows that nothing was
    // fetched, unlike after a damaged file.
    polisher.downloadAndLoadSelectedModel();
    ASSERT_TRUE(f.waitForState(Kind::failed));
    EXPECT_EQ(f.hub.requestCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(f.modelPath(Model::qwen25_1_5B)));
    EXPECT_EQ(f.polish("one two three"), std::nullopt);
}

TEST(LocalLLMPolisherDownload, ADownloadThatCannotFitTheDiskIsRefusedBeforeItStarts) {
    PolisherFixture f;
    const auto models = f.modelPath(Model::qwen25_1_5B).parent_path();
    std::filesystem::create_directories(models);
    // 4 << 20 is 4,194,304 bytes, which the message below gives in decimal units as 4.2 MB.
    const testing::SmallDisk disk(models, 4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "needs root for a small disk of its own";
    f.freeSpace = freeDiskBytes;
    auto& polisher = f.make();
    polisher.downloadAndLoadSelectedModel();
    // The 1.4 GB asked for is more than the model's expected 1,117,320,736 bytes, so the check
    // leaves some room to spare.
    EXPECT_EQ(polisher.state(),
              LocalPolishState::failed("Not enough free disk space for the download: it needs 1.4 GB, and 4.2 MB are "
                                       "free in " +
                                       models.string() + "."));
    EXPECT_EQ(f.hub.requestCount(), 0u);
}

TEST(LocalLLMPolisherDownload, ShutdownDuringADownloadStopsItAndReleasesTheRuntime) {
    PolisherFixture f;
    f.hub.pushReply(stalled());
    auto& polisher = f.make();
    polisher.downloadAndLoadSelectedModel();
    ASSERT_TRUE(testing::waitUntil([&] { return polisher.downloadedBytes() > 0; }));
    // Taken before the shutdown. The server sends nothing more, so a later difference could come
    // only from the shutdown itself.
    const auto counters = std::make_pair(polisher.downloadedBytes(), polisher.totalDownloadBytes());
    std::optional<bool> done;
    polisher.shutdown([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(f.hub.waitForHangUp());
    // Unlike a cancel, a shutdown reports no new state and does not reset the counters.
    EXPECT_EQ(polisher.state().kind, Kind::downloading) << "left as it was";
    EXPECT_EQ(std::make_pair(polisher.downloadedBytes(), polisher.totalDownloadBytes()), counters);
}

}  // namespace
}  // namespace ravu
