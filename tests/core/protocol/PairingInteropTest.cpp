#include <gtest/gtest.h>

#include <sstream>

#include "core/protocol/PythonPeer.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/protocol/RavuSecurity.h"
#include "core/support/CryptoError.h"
#include "testing/Hex.h"

namespace ravu {
namespace {

using testing::fromHex;
using testing::pythonPeer;
using testing::toHex;

const RavuPairingPayload kPayload = RavuPairingPayload::make(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                                                             "Studio ~ Büro?>>", RavuCipher::generateSecret(), 47820,
                                                             47821, {"studio.local", "192.168.1.20", "100.64.0.7"});

PairRequest requestWithKey(ByteView publicKey) {
    return PairRequest::make(*Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e"), "Ana's phone", ClientPlatform::iPad,
                             publicKey);
}

TEST(PairingInterop, ApprovalsSealedHereOpenThere) {
    std::istringstream keys(pythonPeer({"keypair"}, ""));
    std::string privateHex;
    std::string publicHex;
    keys >> privateHex >> publicHex;
    const PairApproved approval = RavuPairingHandshake::sealApproval(requestWithKey(fromHex(publicHex)), kPayload);
    const std::string opened = pythonPeer({"open-approval", privateHex}, encodeJsonText(approval));
    EXPECT_EQ(decodeJsonText<RavuPairingPayload>(opened), kPayload);
}

TEST(PairingInterop, ApprovalsSealedThereOpenHere) {
    const auto client = Curve25519PrivateKey::generate();
    const PairRequest request = requestWithKey(client.publicKey().raw());
    const auto sealFor = [&](const JsonValue& payload) {
        const JsonValue given = {{"request", encodeJson(request)}, {"payload", payload}};
        return decodeJsonText<PairApproved>(pythonPeer({"seal-approval"}, given.dump()));
    };
    EXPECT_EQ(RavuPairingHandshake::openApproval(sealFor(encodeJson(kPayload)), client), kPayload);

    // A box that opens but holds no payload fails with the decoder's error.
    EXPECT_THROW(RavuPairingHandshake::openApproval(sealFor(JsonValue{{"hostID", 1}}), client), DecodingError);
    // Another client's key does not open it.
    EXPECT_THROW(RavuPairingHandshake::openApproval(sealFor(encodeJson(kPayload)), Curve25519PrivateKey::generate()),
                 CryptoError);
}

TEST(PairingInterop, VerificationCodesAgree) {
    std::vector<std::string> inputs;
    std::vector<std::string> ours;
    for (int i = 0; i < 40; ++i) {
        const Uuid hostID = Uuid::random();
        const auto key = Curve25519PrivateKey::generate().publicKey().raw();
        inputs.push_back(toHex(key) + " " + hostID.toString());
        ours.push_back(RavuPairingHandshake::verificationCode(key, hostID));
    }
    EXPECT_EQ(pythonPeer({"code"}, inputs), ours);
}

TEST(PairingInterop, UrisReadBothWays) {
    const std::string ours = kPayload.toURIString();
    EXPECT_EQ(decodeJsonText<RavuPairingPayload>(pythonPeer({"read-uri"}, ours)), kPayload);
    EXPECT_EQ(RavuPairingPayload::fromURIString(pythonPeer({"write-uri"}, encodeJsonText(kPayload))), kPayload);
}

}  // namespace
}  // namespace ravu
