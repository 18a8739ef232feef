/*
 * Drives pairing from a client's request to the host's answer, and checks what happens to the host
 * key when its file is missing, damaged or cannot be written. A request frame goes from a loopback
 * client through the session table to the coordinator, which holds it as pending until approve()
 * or reject() answers on the same connection and the session closes. Replies, closings and some
 * signals arrive later, so the tests spin until they show up. What is on disk is checked by
 * loading the identity through a second ServerFiles, as a restart would.
 */
#include <gtest/gtest.h>

#include "companion/server/NonceReplayGuard.h"
#include "companion/server/PairingCoordinator.h"
#include "companion/server/SaveReports.h"
#include "companion/server/SessionTable.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "testing/LogCapture.h"
#include "testing/PrivateMounts.h"
#include "testing/companion/network/ChannelTestSupport.h"
#include "testing/companion/server/ServerTestFixture.h"

// The pairing coordinator over a real session table, its clients on loopback connections.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;
using testing::TestClient;

// Ties together two objects that need each other: the coordinator takes the table by reference,
// while the table reaches the coordinator through lambdas. The table is therefore built while
// `pairing` is still null, and no session may be opened before the constructor body has run.
struct PairingFixture {
    explicit PairingFixture(std::function<void(const std::filesystem::path&)> prepareFolder = {},
                            std::optional<std::filesystem::path> supportFolder = {})
        : files(supportFolder.value_or(folder / "Ravu")) {
        // Runs before the coordinator exists, so a test can plant a damaged identity for it to
        // find when it loads.
        if (prepareFolder) prepareFolder(files.folder());
        // Connected before the coordinator is made, because its constructor may already fail to
        // save the key; a later connection would miss that report.
        QObject::connect(&saves, &SaveReports::failed, &saves,
                         [this](const QString& text) { saveFailures.push_back(text.toStdString()); });
        QObject::connect(&saves, &SaveReports::recovered, &saves, [this](const QString&) { ++saveRecoveries; });
        // The ports come from a callable, so fixed numbers do and no listener has to run. The
        // approval test expects these two in the payload.
        pairing = std::make_unique<PairingCoordinator>(
            PairingCoordinator::Links{files, saves, table, telemetry, folder / "machine-info", [] {
                                          return PairingCoordinator::Ports{4000, 4001};
                                      }});
        QObject::connect(pairing.get(), &PairingCoordinator::statusReported, pairing.get(),
                         [this](const QString& text) { statuses.push_back(text.toStdString()); });
        QObject::connect(pairing.get(), &PairingCoordinator::bringCompanionToFront, pairing.get(),
                         [this] { ++broughtToFront; });
    }

    // Puts one end of a loopback connection into the table as a session and gives the other to a
    // client that knows the host's current secret. Clients sit behind unique_ptr so that the
    // returned reference survives growth of the vector.
    TestClient& open() {
        const auto pair = test::loopbackTcpPair();
        table.open(test::tcpChannelOver(pair.channelSide), "peer");
        return *clients.emplace_back(std::make_unique<TestClient>(pair.peer, *pairing->identity().secretData()));
    }
    // A client on a new session asks to pair and waits until its request is pending.
    TestClient& requestPairing(const std::string& name, const Curve25519PrivateKey& key) {
        TestClient& client = open();
        // Sent raw, since a device asking to pair does not have the host secret yet. The public
        // key in the request is what the approval is later sealed for.
        client.sendRaw(RavuPairingHandshake::encodeFrame(
            pairing::Request{PairRequest::make(Uuid::random(), name, ClientPlatform::iPhone, key.publicKey().raw())}));
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. The
        // wait ends at once if an earlier request is still pending, so it proves something only
        // when none is.
        EXPECT_TRUE(spinUntil([&] { return pairing->pendingRequest().has_value(); }));
        return client;
    }
    // The pairing message of the next pairing frame the client was sent.
    static std::optional<RavuPairingMessage> nextPairingMessage(TestClient& client) {
        // The header is 8 bytes with the body length in its second half; the first four bytes are
        // skipped unchecked. If header or body does not arrive, the result is nullopt.
        const auto header = client.take(8);
        if (!header) return std::nullopt;
        const auto body = client.take(RavuFrameCodec::readFrameLength(ByteView(*header).subspan(4)));
        if (!body) return std::nullopt;
        return RavuPairingHandshake::decodePayload(*body);
    }
    std::size_t countOf(const std::string& event) {
        const auto events = testing::recordedEventNames(telemetry);
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    // Must stay the first member: members are initialised in order of declaration, and the
    // preferences, telemetry and files below build their paths from it.
    testing::TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
    RavuTelemetry telemetry{preferences, RavuTelemetry::Options{{folder / "telemetry"}, HostFacts{}}};
    testing::ManualInputClock clock;
    NonceReplayGuard replays;
    ServerFiles files;
    SaveReports saves;
    std::vector<std::string> saveFailures;
    int saveRecoveries = 0;
    std::unique_ptr<PairingCoordinator> pairing;  // made once the table is there, whose key it holds
    // The cipher is looked up through the coordinator at each use and not captured, so the table
    // follows a reset without being rebuilt.
    SessionTable table{{32, 30s},
                       {[this]() -> const RavuCipher& { return *pairing->cipher(); }, replays, clock, telemetry},
                       {[](const RavuControlMessage&, const Uuid&, const SessionTable::Channel&) {},
                        [this](const Bytes& body, const Uuid& id) { pairing->handlePairingFrame(body, id); },
                        [this](const Uuid& id, bool awaitedPairing) {
                            // Only the end of a session that was waiting for pairing reaches the
                            // coordinator; other sessions may close without touching the pending
                            // request.
                            ended.push_back(id);
                            if (awaitedPairing) pairing->requesterLeft();
                        },
                        {},
                        [] {}}};
    std::vector<Uuid> ended;
    std::vector<std::string> statuses;
    int broughtToFront = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST(PairingCoordinator, ARequestWaitsWithItsCodeAndAnApprovalCarriesAPayloadOnlyTheRequesterOpens) {
    PairingFixture f;
    const auto key = Curve25519PrivateKey::generate();
    TestClient& client = f.requestPairing("Phone", key);
    // The code depends on nothing but the requester's public key and the host ID, so both sides
    // can work it out and the user can compare them.
    const std::string code =
        RavuPairingHandshake::verificationCode(key.publicKey().raw(), f.pairing->identity().hostID);
    EXPECT_EQ(f.pairing->pendingRequest()->verificationCode, code);
    EXPECT_EQ(f.statuses, std::vector<std::string>{"Phone wants to pair (Code: " + code + ")"});
    EXPECT_TRUE(spinUntil([&] { return f.broughtToFront == 1; }));

    f.pairing->approve();
    // The request is gone as soon as approve() returns, while the "Paired" status comes later and
    // has to be waited for below.
    EXPECT_FALSE(f.pairing->pendingRequest());
    const auto message = PairingFixture::nextPairingMessage(client);
    ASSERT_TRUE(message);
    const auto* approved = std::get_if<pairing::Approved>(&*message);
    ASSERT_TRUE(approved);
    // Opened with the requester's private key, the counterpart of the public key it sent.
    const RavuPairingPayload payload = RavuPairingHandshake::openApproval(approved->payload, key);
    EXPECT_EQ(payload.hostID, f.pairing->identity().hostID);
    EXPECT_EQ(payload.secretData(), f.pairing->identity().secretData());
    EXPECT_EQ(payload.tcpPort, 4000);
    EXPECT_EQ(payload.udpPort, 4001);
    // The pairing URI carries the same payload as the approval, so both ways of pairing give a
    // device the same host, key and ports.
    EXPECT_EQ(RavuPairingPayload::fromURIString(f.pairing->pairingURI().toStdString()), payload);

    EXPECT_TRUE(client.waitForClose());
    ASSERT_TRUE(spinUntil([&] { return f.statuses.size() == 2; }));
    EXPECT_EQ(f.statuses.back(), "Paired Phone") << "once the approval has left";
    EXPECT_EQ(f.countOf("mac_pair_approved"), 1u);
}

TEST(PairingCoordinator, ARefusalIsSentAndLeavesTheStatusAsItWas) {
    PairingFixture f;
    TestClient& client = f.requestPairing("Unwanted", Curve25519PrivateKey::generate());
    f.pairing->reject();
    EXPECT_FALSE(f.pairing->pendingRequest());
    const auto message = PairingFixture::nextPairingMessage(client);
    ASSERT_TRUE(message);
    const auto* rejected = std::get_if<pairing::Rejected>(&*message);
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->payload, PairingCoordinator::kRejectionText);
    EXPECT_TRUE(client.waitForClose());
    // Still just the "wants to pair" status from the request.
    EXPECT_EQ(f.statuses.size(), 1u);
    f.pairing->approve();  // nothing waits any more
    EXPECT_EQ(f.countOf("mac_pair_approved"), 0u);
}

// The UDP listener and the session table hold the coordinator's key by reference: a reset replaces
// it where they look, so frames under the old secret stop opening everywhere at once.
TEST(PairingCoordinator, AResetKeepsTheHostIDReplacesTheKeyInPlaceAndEndsEverySession) {
    PairingFixture f;
    // The address of the owning pointer, not of the cipher: a reset may put a new cipher in, but
    // the pointer itself must stay where others refer to it.
    const std::unique_ptr<RavuCipher>* slot = &f.pairing->cipher();
    // A copy, since the reset changes the identity that identity() returns.
    const PersistedHostIdentity before = f.pairing->identity();
    TestClient& connected = f.open();
    f.pairing->resetSecret();
    EXPECT_TRUE(connected.waitForClose());
    EXPECT_EQ(&f.pairing->cipher(), slot);
    EXPECT_EQ(f.pairing->identity().hostID, before.hostID);
    EXPECT_NE(f.pairing->identity().secretBase64, before.secretBase64);
    EXPECT_EQ(ServerFiles(f.folder / "Ravu").loadOrCreateIdentity().identity, f.pairing->identity());
    EXPECT_EQ(RavuPairingPayload::fromURIString(f.pairing->pairingURI().toStdString()).secretBase64,
              f.pairing->identity().secretBase64);

    TestClient& stale = f.open();
    // open() hands out the current secret, so the old one has to be put back to play a device
    // paired before the reset.
    stale.useSecret(*before.secretData());
    stale.send(msg::WakeDisplay{});
    EXPECT_TRUE(stale.waitForClose()) << "a frame under the old secret no longer opens";
}

// A reset on a full disk: the old key stays in the file, so the new one is not offered until a
// Refresh has saved it.
TEST(PairingCoordinator, AResetWhoseKeyCannotBeSavedShowsNoCodeUntilARefreshSavesIt) {
    // Declared ahead of the fixture so that the folder outlives everything that writes to it.
    testing::TemporaryFolder disk;
    testing::PrivateMounts mounts;
    if (!mounts.available()) GTEST_SKIP() << mounts.whyNot();
    ASSERT_TRUE(mounts.mountSmallTmpfs(disk.path()));
    PairingFixture f({}, disk / "Ravu");
    // The first key was saved while there was room. Filling the disk only now makes the reset's
    // save the one that fails.
    ASSERT_TRUE(f.pairing->notice().isEmpty());
    ASSERT_TRUE(testing::PrivateMounts::fill(disk.path()));

    f.pairing->resetSecret();
    const std::string why = "The pairing key could not be saved: No space left on device";
    EXPECT_EQ(f.pairing->notice().toStdString(), why + ". No device can pair until it is saved.");
    // A code shown now would carry a key that a restart could not load from the file.
    EXPECT_TRUE(f.pairing->pairingURI().isEmpty());
    ASSERT_FALSE(f.saveFailures.empty());
    EXPECT_EQ(f.saveFailures.back(), why);

    testing::PrivateMounts::unfill(disk.path());
    // Rebuilding the URI also retries the save, which is what clears the notice.
    f.pairing->rebuildPairingURI();
    EXPECT_TRUE(f.pairing->notice().isEmpty());
    EXPECT_EQ(ServerFiles(disk / "Ravu").loadOrCreateIdentity().identity, f.pairing->identity());
    EXPECT_EQ(RavuPairingPayload::fromURIString(f.pairing->pairingURI().toStdString()).secretBase64,
              f.pairing->identity().secretBase64);
}

TEST(PairingCoordinator, AnUnreadableIdentityOffersNothing) {
    PairingFixture f([](const std::filesystem::path& folder) {
        // A folder in the file's place makes the read itself fail. Unlike damaged content, this
        // does not lead to a replacement key.
        std::filesystem::create_directories(folder / ServerFiles::kIdentityFile);
    });
    EXPECT_FALSE(f.pairing->hasUsableIdentity());
    EXPECT_TRUE(f.pairing->identityFailureText().startsWith(QStringLiteral("Cannot read identity.json: ")));
    EXPECT_TRUE(f.pairing->pairingURI().isEmpty());
    const auto pair = test::loopbackTcpPair();
    const auto channel = test::tcpChannelOver(pair.channelSide);
    // Has a secret of its own, as the host has no usable one to share. The channel goes straight
    // to the coordinator, without a session in the table.
    TestClient offered(pair.peer, RavuCipher::generateSecret());
    f.pairing->offerUsbAutoPair(*channel);
    EXPECT_TRUE(offered.staysQuiet());
    EXPECT_EQ(f.countOf("mac_usb_autopair_sent"), 0u);
}

TEST(PairingCoordinator, AReplacedIdentityIsLoggedAndToldUntilADevicePairsAgain) {
    // Has to exist before the fixture, since the replacement is logged while the coordinator is
    // being constructed.
    test::LogCapture log("com.ravu.companion.Network");
    PairingFixture f([](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        // JSON cut off in the middle of a string: the file can be read but yields no key, so it is
        // set aside and replaced.
        ASSERT_FALSE(writeFileAtomically(folder / ServerFiles::kIdentityFile, R"({"hostID":"trunc)"));
    });
    EXPECT_EQ(f.pairing->notice().toStdString(), PairingCoordinator::kReplacedText);
    EXPECT_TRUE(
        log.contains("identity.json held no usable pairing key; it was kept as identity.json.bad and "
                     "replaced, so every device paired before must pair again"));
    EXPECT_FALSE(f.pairing->pairingURI().isEmpty()) << "the new key is on disk: pairing goes on";

    const auto key = Curve25519PrivateKey::generate();
    TestClient& client = f.requestPairing("Phone", key);
    f.pairing->approve();
    ASSERT_TRUE(PairingFixture::nextPairingMessage(client));
    // The notice is checked after this status because it is the completed pairing that clears it.
    ASSERT_TRUE(spinUntil([&] { return f.statuses.back() == "Paired Phone"; }));
    EXPECT_TRUE(f.pairing->notice().isEmpty());
}

// The secret on a full disk: nothing may pair with it, since the next start would make another
// one. Once the disk has room, the next attempt saves it and pairs.
TEST(PairingCoordinator, NothingPairsWhileTheKeyCannotBeSavedAndTheNextAttemptSavesIt) {
    testing::TemporaryFolder disk;
    testing::PrivateMounts mounts;
    if (!mounts.available()) GTEST_SKIP() << mounts.whyNot();
    ASSERT_TRUE(mounts.mountSmallTmpfs(disk.path()));
    // Filled before the fixture is built, so the very first save of a new key fails inside the
    // constructor.
    ASSERT_TRUE(testing::PrivateMounts::fill(disk.path()));
    PairingFixture f({}, disk / "Ravu");

    const std::string why = "The pairing key could not be saved: No space left on device";
    EXPECT_EQ(f.pairing->notice().toStdString(), why + ". No device can pair until it is saved.");
    EXPECT_TRUE(f.pairing->pairingURI().isEmpty());
    ASSERT_FALSE(f.saveFailures.empty());
    EXPECT_EQ(f.saveFailures.back(), why);
    const auto pair = test::loopbackTcpPair();
    const auto usb = test::tcpChannelOver(pair.channelSide);
    TestClient cabled(pair.peer, *f.pairing->identity().secretData());
    f.pairing->offerUsbAutoPair(*usb);
    EXPECT_TRUE(cabled.staysQuiet()) << "no payload over the cable either";

    const auto key = Curve25519PrivateKey::generate();
    // Requests are still accepted while the key is unsaved; it is the approval that is held back.
    TestClient& client = f.requestPairing("Phone", key);
    f.pairing->approve();
    EXPECT_TRUE(f.pairing->pendingRequest()) << "still waiting, to be approved once the key is saved";
    // The failed approval reports the notice as its status, telling the user why nothing happened.
    EXPECT_EQ(f.statuses.back(), f.pairing->notice().toStdString());
    EXPECT_TRUE(client.staysQuiet());

    testing::PrivateMounts::unfill(disk.path());
    // The same request is approved again without the client asking twice: approve() first saves
    // the key, then sends the payload.
    f.pairing->approve();
    const auto message = PairingFixture::nextPairingMessage(client);
    ASSERT_TRUE(message);
    const auto* approved = std::get_if<pairing::Approved>(&*message);
    ASSERT_TRUE(approved);
    EXPECT_EQ(RavuPairingHandshake::openApproval(approved->payload, key).secretData(),
              f.pairing->identity().secretData());
    EXPECT_EQ(ServerFiles(disk / "Ravu").loadOrCreateIdentity().identity, f.pairing->identity());
    EXPECT_TRUE(f.pairing->notice().isEmpty());
    EXPECT_FALSE(f.pairing->pairingURI().isEmpty());
    // One recovery is reported, although saving had failed both at the start and at the first
    // approval.
    EXPECT_EQ(f.saveRecoveries, 1);
    EXPECT_TRUE(spinUntil([&] { return f.statuses.back() == "Paired Phone"; }));
}

}  // namespace
}  // namespace ravu
