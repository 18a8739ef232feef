/*
 * Runs a live server against a separate Python process and checks both ends of pairing: the code
 * each computed, the server's status line and telemetry, and the lines the client prints. Six
 * tests start from requestPairing(), which returns once the request is pending, and then approve,
 * reject, replace or drop it. The last one leaves requests aside and checks which secret the
 * server accepts after a reset. Steps that depend on the other process are awaited with spinUntil
 * or nextLine, while effects of a direct server call are mostly checked as soon as it returns.
 */
#include <gtest/gtest.h>

#include "PythonClient.h"
#include "testing/companion/server/ServerTestFixture.h"

// Pairing over real loopback connections with a client written apart from the server.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::PythonClient;
using testing::ServerFixture;
using testing::spinUntil;

struct ServerPairing : ::testing::Test {
    ServerPairing() : server(f.started()) {
        // Connected after started() has returned, so only signals from the test's own requests are
        // counted.
        QObject::connect(&server, &RavuServer::bringCompanionToFront, &server, [this] { ++broughtToFront; });
    }

    QString port() const { return QString::number(server.tcpPort()); }
    QString hostID() const { return QString::fromStdString(f.identity().hostID.toString()); }
    // Read from the identity on each call, so after a reset it gives the new secret. A test that
    // needs the old one must copy it first.
    QString secretBase64() const { return QString::fromStdString(f.identity().secretBase64); }
    // A client asking to pair; returns the code it computed, once the request is pending.
    std::unique_ptr<PythonClient> requestPairing(const QString& name, std::string* code) {
        auto client = std::make_unique<PythonClient>(QStringList{QStringLiteral("pair"), port(), hostID(), name});
        const auto line = client->nextLine();
        // EXPECT, because GoogleTest's ASSERT works only in functions returning void. If the
        // client printed nothing, the code is left empty and the wait below still runs.
        EXPECT_TRUE(line && line->starts_with("code ")) << line.value_or("nothing");
        *code = line ? line->substr(5) : std::string();
        EXPECT_TRUE(spinUntil([&] {
            // The name is compared too: while an older request waits, presence alone would be true
            // at once and the test would go on with the wrong request.
            return server.pendingPairRequest() && server.pendingPairRequest()->request.deviceName == name.toStdString();
        }));
        return client;
    }
    // Counts over the whole life of the fixture, so two requests in one test give 2, not 1 each.
    int countOf(const std::string& event) {
        const auto events = testing::recordedEventNames(f.telemetry);
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    ServerFixture f;
    RavuServer& server;
    int broughtToFront = 0;
};

TEST_F(ServerPairing, AnApprovedClientOpensThePayloadAndGreetsWithTheSecret) {
    std::string code;
    auto client = requestPairing(QStringLiteral("New Phone"), &code);
    ASSERT_TRUE(server.pendingPairRequest());
    EXPECT_EQ(server.pendingPairRequest()->verificationCode, code);
    EXPECT_EQ(server.statusMessage().toStdString(), "New Phone wants to pair (Code: " + code + ")");
    EXPECT_TRUE(spinUntil([&] { return broughtToFront == 1; }));
    EXPECT_EQ(countOf("mac_pair_requested"), 1);

    server.approvePendingPairRequest();
    // Checked without spinning: approving must clear the request before it returns.
    EXPECT_FALSE(server.pendingPairRequest());
    EXPECT_EQ(client->nextLine(), "approved");
    // The second line shows that the client went on from the approval to a greeting the server
    // accepted.
    EXPECT_EQ(client->nextLine(), "welcome " + hostID().toStdString());
    EXPECT_TRUE(client->endsCleanly());
    EXPECT_EQ(countOf("mac_pair_approved"), 1);
}

TEST_F(ServerPairing, ARejectedClientIsToldSo) {
    std::string code;
    auto client = requestPairing(QStringLiteral("Unwanted"), &code);
    server.rejectPendingPairRequest();
    EXPECT_FALSE(server.pendingPairRequest());
    EXPECT_EQ(client->nextLine(), "rejected Pairing declined on this computer.");
    EXPECT_TRUE(client->endsCleanly());
    EXPECT_EQ(countOf("mac_pair_rejected"), 1);
    EXPECT_EQ(countOf("mac_pair_approved"), 0);
}

// A request ends with its connection: nothing stays pending, and approving afterwards claims
// nothing.
TEST_F(ServerPairing, ARequesterThatLeavesLeavesNothingToApprove) {
    std::string code;
    auto client = requestPairing(QStringLiteral("Gone Phone"), &code);
    // The destructor kills the waiting process, so the server learns of it from the closed
    // connection and not from a message.
    client.reset();
    ASSERT_TRUE(spinUntil([&] { return !server.pendingPairRequest(); }));
    server.approvePendingPairRequest();
    // An event that must not come cannot be awaited, so the loop gets 200 ms in which a wrong one
    // would be recorded.
    testing::spinFor(200ms);
    EXPECT_EQ(countOf("mac_pair_approved"), 0);
    EXPECT_EQ(server.statusMessage(), QString::fromUtf8(RavuServer::kReadyStatus));
}

// The user still has the code to compare: other sessions that end while the request waits, one
// that never sent a frame and timed out or a greeted one, leave the request's text in place.
TEST_F(ServerPairing, TheStatusKeepsTheWaitingRequestWhileOtherSessionsEnd) {
    std::string code;
    auto client = requestPairing(QStringLiteral("Waiting Phone"), &code);
    const std::string waiting = "Waiting Phone wants to pair (Code: " + code + ")";
    auto& silent = f.connectAccepted();
    // The same 30 seconds pass for the waiting request, which must outlast them while the silent
    // session is closed.
    f.clock.advance(30s);
    ASSERT_TRUE(silent.waitForClose());
    EXPECT_EQ(server.statusMessage().toStdString(), waiting);

    auto& greeted = f.connect();
    greeted.greet("Other Phone");
    // The greeting takes the status line over for a while. When that session ends, the line must
    // go back to the request and not to the ready text.
    EXPECT_EQ(server.statusMessage(), "Connected to Other Phone");
    greeted.finishSending();
    ASSERT_TRUE(greeted.waitForClose());
    EXPECT_EQ(server.statusMessage().toStdString(), waiting);

    client.reset();  // the requester leaves: nothing waits any more
    ASSERT_TRUE(spinUntil([&] { return !server.pendingPairRequest(); }));
    EXPECT_EQ(server.statusMessage(), QString::fromUtf8(RavuServer::kReadyStatus));
}

TEST_F(ServerPairing, ANewerRequestReplacesTheWaitingOne) {
    std::string firstCode;
    std::string secondCode;
    auto first = requestPairing(QStringLiteral("First Phone"), &firstCode);
    auto second = requestPairing(QStringLiteral("Second Phone"), &secondCode);
    // Being replaced costs the first client its connection; it gets no rejection text.
    EXPECT_EQ(first->nextLine(), "closed");
    EXPECT_EQ(server.pendingPairRequest()->verificationCode, secondCode);
    EXPECT_EQ(server.statusMessage().toStdString(), "Second Phone wants to pair (Code: " + secondCode + ")");
    // The replaced request stays counted, and the approval below goes to the newer one alone.
    EXPECT_EQ(countOf("mac_pair_requested"), 2);
    EXPECT_TRUE(spinUntil([&] { return broughtToFront == 2; }));

    server.approvePendingPairRequest();
    EXPECT_EQ(second->nextLine(), "approved");
    EXPECT_EQ(second->nextLine(), "welcome " + hostID().toStdString());
}

// Stopping the server and resetting the secret both end the waiting request with its connection.
TEST_F(ServerPairing, StopAndResetEndTheWaitingRequest) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "stop");
        std::string code;
        auto client = requestPairing(QStringLiteral("Waiting Phone"), &code);
        if (reset) {
            server.resetPairingSecret();
        } else {
            server.stop();
        }
        EXPECT_FALSE(server.pendingPairRequest());
        EXPECT_EQ(client->nextLine(), "closed");
        // Gives the second pass a running server after the stop. requestPairing() asks for the
        // port each time, so the restart may pick another.
        server.start();
    }
}

TEST_F(ServerPairing, AfterAResetTheOldSecretIsRefusedOverTCPAndUDP) {
    const QString udpPort = QString::number(server.udpPort());
    const QString oldSecret = secretBase64();
    // Shows that the old secret does get an answer before the reset; otherwise the missing pong
    // further down would prove nothing.
    PythonClient before({QStringLiteral("ping"), udpPort, oldSecret});
    ASSERT_TRUE(before.nextLine().value_or("").starts_with("pong "));
    auto& greeted = f.connect();
    greeted.greet();

    server.resetPairingSecret();
    EXPECT_TRUE(server.connectedClients().empty());
    EXPECT_TRUE(greeted.waitForClose());
    EXPECT_EQ(f.identity().hostID.toString(), hostID().toStdString());
    EXPECT_NE(secretBase64(), oldSecret);
    // The URI is parsed back as a device would read it: what is on show must carry the new secret
    // as soon as the reset returns.
    const auto shown = RavuPairingPayload::fromURIString(server.pairingURI().toStdString());
    EXPECT_EQ(shown.secretBase64, secretBase64().toStdString());
    EXPECT_EQ(shown.hostID, f.identity().hostID);

    PythonClient oldTcp({QStringLiteral("greet"), port(), oldSecret, QStringLiteral("Old Key")});
    // Refusal looks different on each transport: over TCP the connection is closed, over UDP no
    // answer comes.
    EXPECT_EQ(oldTcp.nextLine(), "closed");
    PythonClient oldUdp({QStringLiteral("ping"), udpPort, oldSecret});
    EXPECT_EQ(oldUdp.nextLine(), "no pong");
    PythonClient newTcp({QStringLiteral("greet"), port(), secretBase64(), QStringLiteral("New Key")});
    EXPECT_EQ(newTcp.nextLine(), "welcome " + hostID().toStdString());
}

}  // namespace
}  // namespace ravu
