#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "companion/input/KeyCodeMap.h"
#include "companion/server/NonceReplayGuard.h"
#include "companion/server/ReplayWindowFile.h"
#include "companion/server/ReplayWindowStore.h"
#include "testing/companion/server/DatagramClient.h"
#include "testing/companion/server/ServerTestFixture.h"

// The replay window: the guard's memory of nonces, its file, and a server that keeps it across a
// restart and drops it with the secret.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using Nonce = NonceReplayGuard::Nonce;
using testing::ServerFixture;
using testing::spinUntil;

std::vector<Nonce> randomNonces(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Nonce> nonces(count);
    for (auto& nonce : nonces) {
        for (auto& byte : nonce) byte = static_cast<std::uint8_t>(random());
    }
    return nonces;
}

Bytes boxWith(const Nonce& nonce) {
    Bytes box(nonce.begin(), nonce.end());
    box.resize(box.size() + 28, 0);
    return box;
}

// Many times the window, in random nonces as peers send them: every new one is taken, every one
// of the window refused, and what fell out of it taken again.
TEST(NonceReplayGuard, RemembersExactlyTheLastWindowOfMany) {
    constexpr std::size_t kWindow = 5000;
    NonceReplayGuard guard(kWindow);
    const auto nonces = randomNonces(3 * kWindow, 1);
    for (const auto& nonce : nonces) ASSERT_TRUE(guard.acceptFresh(boxWith(nonce)));
    EXPECT_EQ(guard.size(), kWindow);
    for (std::size_t i = 2 * kWindow; i < nonces.size(); ++i) EXPECT_FALSE(guard.acceptFresh(boxWith(nonces[i]))) << i;
    for (std::size_t i = 0; i < kWindow; ++i) EXPECT_TRUE(guard.acceptFresh(boxWith(nonces[i]))) << i;
}

TEST(NonceReplayGuard, HandsOverWhatIsNotSavedAndTakesBackWhatWas) {
    const auto nonces = randomNonces(10, 2);
    NonceReplayGuard guard(8);
    int firstUnsaved = 0;
    guard.setOnFirstUnsaved([&] { ++firstUnsaved; });
    for (std::size_t i = 0; i < 3; ++i) guard.acceptFresh(boxWith(nonces[i]));
    EXPECT_EQ(firstUnsaved, 1);
    EXPECT_EQ(guard.takeUnsaved(), std::vector<Nonce>(nonces.begin(), nonces.begin() + 3));
    EXPECT_EQ(guard.takeUnsaved(), std::vector<Nonce>{});
    for (std::size_t i = 3; i < 10; ++i) guard.acceptFresh(boxWith(nonces[i]));
    EXPECT_EQ(firstUnsaved, 2);
    EXPECT_EQ(guard.takeUnsaved(), std::vector<Nonce>(nonces.begin() + 3, nonces.end())) << "the window wrapped";

    NonceReplayGuard restarted(8);
    restarted.acceptFresh(boxWith(nonces[9]));  // accepted before the saved ones came back
    restarted.restore(std::vector<Nonce>(nonces.begin(), nonces.begin() + 6));
    for (std::size_t i = 0; i < 6; ++i) EXPECT_FALSE(restarted.acceptFresh(boxWith(nonces[i]))) << i;
    EXPECT_FALSE(restarted.acceptFresh(boxWith(nonces[9])));
    EXPECT_EQ(restarted.takeUnsaved(), std::vector<Nonce>{nonces[9]}) << "the restored ones count as saved";
}

struct FileFixture {
    testing::TemporaryFolder folder;
    const Bytes secret = RavuCipher::generateSecret();
    const ReplayWindowFile::Fingerprint fingerprint = ReplayWindowFile::fingerprintOf(secret);
    ReplayWindowFile file{folder / ReplayWindowFile::kFileName, 4};
};

TEST(ReplayWindowFile, KeepsTheNoncesOfItsSecretOwnerOnly) {
    FileFixture f;
    const auto nonces = randomNonces(3, 3);
    EXPECT_EQ(f.file.load(f.fingerprint), std::vector<Nonce>{});
    ASSERT_FALSE(f.file.append(f.fingerprint, {nonces[0], nonces[1]}));
    ASSERT_FALSE(f.file.append(f.fingerprint, {nonces[2]}));
    EXPECT_EQ(f.file.load(f.fingerprint), nonces);
    struct stat status {};
    ASSERT_EQ(::stat(f.file.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(f.file.load(ReplayWindowFile::fingerprintOf(RavuCipher::generateSecret())), std::vector<Nonce>{});
    const std::string text = *readWholeFile(f.file.path());
    EXPECT_EQ(text.find(std::string(f.secret.begin(), f.secret.end())), std::string::npos);
}

// A crash in the middle of an append leaves part of a record: it is not read, and the next
// append starts where the whole records end.
TEST(ReplayWindowFile, ARecordCutShortIsIgnoredAndWrittenOver) {
    FileFixture f;
    const auto nonces = randomNonces(2, 4);
    ASSERT_FALSE(f.file.append(f.fingerprint, {nonces[0]}));
    std::string text = *readWholeFile(f.file.path());
    ASSERT_FALSE(writeFileAtomically(f.file.path(), text + "\x01\x02\x03", 0600));
    EXPECT_EQ(f.file.load(f.fingerprint), std::vector<Nonce>{nonces[0]});
    ASSERT_FALSE(f.file.append(f.fingerprint, {nonces[1]}));
    EXPECT_EQ(f.file.load(f.fingerprint), nonces);
}

// The file grows by appends to twice the window and is then replaced by the window alone; one
// from another secret is started afresh.
TEST(ReplayWindowFile, StaysWithinTwiceTheWindowAndRestartsForAnotherSecret) {
    FileFixture f;
    const auto nonces = randomNonces(20, 5);
    for (const auto& nonce : nonces) ASSERT_FALSE(f.file.append(f.fingerprint, {nonce}));
    EXPECT_EQ(f.file.load(f.fingerprint), std::vector<Nonce>(nonces.end() - 4, nonces.end()));
    EXPECT_LE(readWholeFile(f.file.path())->size(), 40u + 8 * 12);

    const auto other = ReplayWindowFile::fingerprintOf(RavuCipher::generateSecret());
    ASSERT_FALSE(f.file.append(other, {nonces[0]}));
    EXPECT_EQ(f.file.load(other), std::vector<Nonce>{nonces[0]});
    EXPECT_EQ(f.file.load(f.fingerprint), std::vector<Nonce>{});
}

std::size_t typedTexts(const ServerFixture& f) {
    const auto texts = f.events.eventsOf<platform::UnicodeText>();
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [](const auto& text) { return text.isDown; }));
}

// Frames and datagrams recorded by someone on the network, sent again after the companion
// restarted: refused, as they would have been before.
TEST(ServerReplayWindow, RecordedFramesAndDatagramsAreRefusedAfterARestart) {
    ServerFixture f;
    RavuServer& first = f.started();
    auto& client = f.connect();
    const Bytes typing = client.frameOf(msg::TypeText{"x"});
    client.sendRaw(typing);
    ASSERT_TRUE(spinUntil([&] { return typedTexts(f) == 1; }));
    testing::DatagramClient pinger(first.udpPort(), f.secret());
    const Bytes ping = pinger.sealed(RavuDatagram::ping(42));
    pinger.sendRaw(ping);
    ASSERT_TRUE(pinger.reply());
    first.stop();

    RavuServer& second = f.make();
    second.start();
    auto& observer = f.connect();
    observer.sendRaw(typing);
    observer.send(msg::KeyEvent{{"b", true, {}, false}});
    ASSERT_TRUE(spinUntil([&] { return f.isDown(*KeyCodeMap::code("b")); }));
    EXPECT_EQ(typedTexts(f), 1u);
    testing::DatagramClient replaying(second.udpPort(), f.secret());
    replaying.sendRaw(ping);
    replaying.send(RavuDatagram::ping(43));
    const auto pong = replaying.reply();
    ASSERT_TRUE(pong);
    EXPECT_EQ(*pong, RavuDatagram::pong(43)) << "the recorded ping went unanswered";
}

// Without a stop (a crash, a power cut), what was accepted a few seconds ago is on disk.
TEST(ServerReplayWindow, IsSavedAFewSecondsAfterItChanges) {
    ServerFixture f;
    f.started();
    auto& client = f.connect();
    const Bytes typing = client.frameOf(msg::TypeText{"x"});
    client.sendRaw(typing);
    ASSERT_TRUE(spinUntil([&] { return typedTexts(f) == 1; }));
    const ReplayWindowFile file(f.options.supportFolder / ReplayWindowFile::kFileName, 16);
    const auto fingerprint = ReplayWindowFile::fingerprintOf(f.secret());
    f.clock.advance(ReplayWindowStore::kSaveDelay - 1ms);
    EXPECT_EQ(file.load(fingerprint).size(), 0u);
    f.clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return file.load(fingerprint).size() == 1; }));
    Nonce nonce;
    std::copy_n(typing.begin() + 4, nonce.size(), nonce.begin());
    EXPECT_EQ(file.load(fingerprint)[0], nonce);
}

TEST(ServerReplayWindow, IsDroppedWithTheSecret) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& client = f.connect();
    client.send(msg::TypeText{"x"});
    ASSERT_TRUE(spinUntil([&] { return typedTexts(f) == 1; }));
    server.stop();
    const auto path = f.options.supportFolder / ReplayWindowFile::kFileName;
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(path); }));
    server.start();
    server.resetPairingSecret();
    EXPECT_TRUE(spinUntil([&] { return !std::filesystem::exists(path); }));
}

}  // namespace
}  // namespace ravu
