#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "companion/network/RavuTransportChannel.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/protocol/RavuSecurity.h"

namespace ravu {

class InputClock;
class MainThreadRelay;
class NonceReplayGuard;
class PeerEventLimiter;
class RavuTelemetry;

// Every open TCP or USB session under the ID the table gave it: its channel, the frame loop that
// reads it, and whether it has proved the key. A session proves the key with its first control
// frame that opens; until then it hears nothing sealed, and only so many unproven sessions may
// wait at once, none for long. Room for another is made by ending the oldest one that has sent
// nothing, or one whose first frame has been arriving for longer than a client needs; one whose
// first frame is arriving gets its time, and a new connection waits for it. The one session
// whose pairing request waits for the user is exempt from both limits and hears nothing either:
// its client reads pairing frames only.
//
// Thread: the main thread. Read completions arrive on the channels' threads (a tunnel's read
// thread for USB) and are moved there; they hold the channel weakly, so a channel lives only as
// long as its session, and do nothing once the table is gone.
class SessionTable final : public QObject {
public:
    using Channel = std::shared_ptr<RavuTransportChannel>;

    // Why a session ended, for the log.
    enum class EndReason {
        peerClosed,       // the client closed the connection, or it broke
        badFrame,         // a frame that could not be read, opened or decoded
        timeout,          // it proved nothing in time
        replaced,         // a newer connection took its place
        pairingAnswered,  // its pairing request was answered
        secretReset,      // the pairing secret changed
        stop,             // the server stopped
    };
    static std::string_view endReasonText(EndReason reason);

    struct Limits {
        std::size_t maxUnproven;
        std::chrono::milliseconds unprovenTimeout;
    };
    // How long an unproven session's first frame may take to arrive before it gives way to a
    // newer connection: a client sends its first frame as soon as it connects.
    static constexpr std::chrono::seconds kFirstFrameGrace{5};
    struct Links {
        std::function<const RavuCipher&()> key;  // the current key; replaced when the secret is reset
        NonceReplayGuard& replays;               // shared with the input datagrams
        InputClock& clock;                       // the unproven timeout and the rejection reports
        RavuTelemetry& telemetry;
    };
    struct Hooks {
        // A control frame that opened and was not seen before, once its session counts as proven.
        std::function<void(const RavuControlMessage&, const Uuid&, const Channel&)> controlMessage;
        // The body of a pairing frame: nothing more is read from that session unless it is made to
        // await pairing.
        std::function<void(const Bytes&, const Uuid&)> pairingFrame;
        // Once per session, after it left the table; `awaitedPairing` when its request was waiting.
        std::function<void(const Uuid&, bool awaitedPairing)> ended;
        // Once per session, with its first control frame that opened, before that is handed on.
        std::function<void(const Uuid&)> proved;
        // After makeRoomForUnproven() said no: another unproven session may open now. Queued.
        std::function<void()> roomForUnproven;
    };

    SessionTable(Limits limits, Links links, Hooks hooks);
    // Ends nothing: the channels go with their sessions, and no hook is called.
    ~SessionTable() override;

    // Whether another unproven session may open now, making room when the limit is reached by
    // ending the oldest unproven session that has sent nothing (what has already arrived counts),
    // else the oldest one whose first frame has not come within kFirstFrameGrace. False when
    // every unproven session is still receiving its first frame in time: roomForUnproven tells
    // when that changes.
    bool makeRoomForUnproven();
    // Adds the channel as a new session and starts reading its frames.
    Uuid open(Channel channel, std::string peer);
    // Every way a session ends comes here: its channel is cancelled, the end is logged with its
    // reason (beside "Client connected" for a session that proved the key), then `ended` is
    // called. Later calls for the same session find nothing.
    void end(const Uuid& sessionID, EndReason reason);
    void endAll(EndReason reason);

    // The name the session's client greeted with, for the log of its end.
    void setShownName(const Uuid& sessionID, std::string shownName);

    bool isEmpty() const { return m_sessions.empty(); }
    // Whether a session that proved the key is open, leaving out `besides`.
    bool hasProvenSession(const std::optional<Uuid>& besides = std::nullopt) const;
    // The channel of an open session, or nothing.
    Channel channelOf(const Uuid& sessionID) const;

    // The session's pairing request waits for the user: it is exempt from the unproven limits,
    // hears no broadcast, and is read on only to learn when its client goes away.
    void awaitPairing(const Uuid& sessionID);
    // The request was answered: the session is treated like any other until it ends.
    void stopAwaitingPairing() { m_awaitingPairing.reset(); }
    const std::optional<Uuid>& awaitingPairing() const { return m_awaitingPairing; }

    // One message as a control frame sealed with the current key; throws when it has no frame.
    Bytes seal(const RavuControlMessage& message) const;
    // Seals and sends without waiting; a message that has no frame is skipped, and logged the
    // first time its case has none.
    void send(RavuTransportChannel& channel, const RavuControlMessage& message);
    // To every proven session but the one awaiting pairing.
    void broadcast(const RavuControlMessage& message);
    void broadcastExcluding(const Uuid& sessionID, const RavuControlMessage& message);

private:
    struct Session {
        Channel channel;
        std::string peer;        // the peer's address, or the USB device, for rate-limited reports
        std::uint64_t sequence;  // accept order
        std::chrono::nanoseconds openedAt;
        bool proven = false;    // has delivered a control frame that opened with the key
        std::string shownName;  // as greeted; empty before
    };

    static void logEnd(const Session& session, EndReason reason);

    bool isExempt(const Uuid& sessionID, const Session& session) const;
    std::optional<Uuid> sessionToGiveWay() const;
    void waitForRoom();
    void offerRoom();
    void closeIfStillUnproven(const Uuid& sessionID);
    const Session* find(const Uuid& sessionID) const;

    // The frame loop (SessionFrameLoop.cpp).
    using Continuation = std::function<void(const Channel&, const Bytes&)>;
    void receive(const Uuid& sessionID, const Channel& channel, std::size_t count, Continuation then);
    void receiveNextFrame(const Uuid& sessionID, const Channel& channel);
    void receivePairingFrame(const Uuid& sessionID, const Channel& channel);
    void watchUntilClosed(const Uuid& sessionID, const Channel& channel);
    void handleControlBody(const Bytes& body, const Uuid& sessionID, const Channel& channel);
    struct Rejection {
        const char* what;         // for the log
        const char* description;  // the error's, for telemetry
    };
    void rejectControlFrame(const Uuid& sessionID, const Channel& channel, const Rejection& rejection);

    const Limits m_limits;
    Links m_links;
    Hooks m_hooks;
    std::shared_ptr<MainThreadRelay> m_mainThread;
    std::unordered_map<Uuid, Session> m_sessions;
    std::uint64_t m_nextSequence = 0;
    std::optional<Uuid> m_awaitingPairing;
    bool m_roomWanted = false;  // makeRoomForUnproven() said no, and roomForUnproven is owed
    std::unique_ptr<PeerEventLimiter> m_rejectedFrameReports;
    std::unordered_set<std::string_view> m_unsendableCases;  // logged once each
};

}  // namespace ravu
