// The bridge against a daemon of our own on a UNIX socket in a temporary folder, with the waits
// shortened.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>

#include "companion/network/USBMuxBridge.h"
#include "testing/LogCapture.h"
#include "testing/TemporaryFolder.h"
#include "testing/companion/network/FakeUsbMuxDaemon.h"

namespace ravu::test {
namespace {

// In hexadecimal 0xBACE, so its two bytes differ. A port that had missed its byte swap would show
// up in the Connect request as 47822 instead of 52922.
constexpr std::uint16_t kDevicePort = 47822;

// Each wait has its own length, and all are short enough for tests to sit through several of them.
// Tests that sleep derive their time from these values, so a longer wait here also lengthens those
// sleeps.
USBMuxBridgeTimings fastTimings() {
    USBMuxBridgeTimings timings;
    timings.retryAfterFailedConnect = 140ms;
    timings.retryAfterTunnelClosed = 120ms;
    timings.reconnectAfterFailure = 200ms;
    timings.reconnectAfterLoss = 150ms;
    timings.replyTimeout = 400ms;
    return timings;
}

// Builds only the 16 header bytes: the length, then 1, 8 and a tag of 0, each a 32-bit number with
// its lowest byte first. The length is written as given and need not match what follows. For
// example, 1,048,577 (0x100001) becomes the bytes 1, 0, 16, 0.
Bytes packetWithLength(std::uint32_t length) {
    Bytes packet = {static_cast<std::uint8_t>(length),
                    static_cast<std::uint8_t>(length >> 8),
                    static_cast<std::uint8_t>(length >> 16),
                    static_cast<std::uint8_t>(length >> 24),
                    1,
                    0,
                    0,
                    0,
                    8,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0};
    return packet;
}

// The length field counts the header as well as the body, so the 11 bytes of "not a plist" give a
// length of 27.
Bytes packetWithBody(const std::string& body) {
    Bytes packet = packetWithLength(static_cast<std::uint32_t>(16 + body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

// An event in the XML form, written by hand so that its strings can hold any byte.
Bytes eventPacket(const std::string& members) {
    // The members go in unescaped and by their full string length. A NUL byte inside them
    // therefore reaches the daemon's wire, provided the caller built the string with its length,
    // as the `s` suffix does.
    return packetWithBody("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + members + "</dict></plist>");
}

// Runs a real bridge against the fake daemon and collects what its callbacks report in mailboxes,
// from which the test takes the values in order. Member order matters: the daemon is constructed
// with a path inside m_folder, so the folder has to be declared first.
class USBMuxBridgeTest : public ::testing::Test {
protected:
    USBMuxBridgeTest() : m_daemon(socketPath()) {}
    ~USBMuxBridgeTest() override {
        // The bridge goes first so that it hands out no more channels while the loop below empties
        // the mailbox and cancels those no test has taken.
        m_bridge.reset();
        while (const auto channel = m_channels->next(0ms)) (*channel)->cancel();
    }

    std::string socketPath() const { return (m_folder / "usbmuxd").string(); }

    // Sets the callbacks before start() so that no early report is missed, and returns once the
    // daemon counts a listener. An event sent before that would have nobody to receive it. The
    // assertion only leaves this function, so a test carries on even when it fails.
    void startBridge(USBMuxBridgeTimings timings = fastTimings()) {
        m_bridge = std::make_unique<USBMuxBridge>(kDevicePort, socketPath(), timings);
        // The callbacks hold the mailboxes by shared pointer and not the fixture, so a late call
        // still finds a live mailbox.
        m_bridge->setOnAttachedCountChanged([counts = m_counts](std::int64_t count) { counts->push(count); });
        m_bridge->setOnUSBChannelOpened(
            [channels = m_channels](std::shared_ptr<USBFileDescriptorChannel> channel) { channels->push(channel); });
        m_bridge->start();
        ASSERT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 1; }));
    }

    // Attaches a device and returns the two ends of its tunnel.
    std::pair<std::shared_ptr<USBFileDescriptorChannel>, int> attachAndOpen(std::int64_t deviceID) {
        // Leaves the attach count in m_counts, so a test that checks counts still has to take that
        // 1. The two ends are paired merely by being next in their mailboxes. Tunnels left over
        // from earlier steps must be taken out first, or the ends may belong to different tunnels.
        // The caller closes the returned descriptor.
        m_daemon.attach(deviceID);
        const auto device = m_daemon.tunnels().next();
        const auto channel = m_channels->next();
        if (!device || !channel) return {nullptr, -1};
        return {*channel, *device};
    }

    // Counts requests and not tunnels: refused and unanswered attempts are included. The daemon
    // keeps its record through stop() and start(), so numbers from before a restart still count.
    std::size_t connectsFor(std::int64_t deviceID) const {
        std::size_t count = 0;
        for (const auto& request : m_daemon.requestsOfType("Connect"))
            if (request.body->integer("DeviceID") == deviceID) ++count;
        return count;
    }

    LogCapture m_log{"com.ravu.companion.USB"};
    ravu::testing::TemporaryFolder m_folder;
    FakeUsbMuxDaemon m_daemon;
    std::shared_ptr<Mailbox<std::int64_t>> m_counts = std::make_shared<Mailbox<std::int64_t>>();
    std::shared_ptr<Mailbox<std::shared_ptr<USBFileDescriptorChannel>>> m_channels =
        std::make_shared<Mailbox<std::shared_ptr<USBFileDescriptorChannel>>>();
    std::unique_ptr<USBMuxBridge> m_bridge;
};

TEST_F(USBMuxBridgeTest, AttachedDeviceGetsATunnelThatCarriesBytesBothWays) {
    startBridge();
    auto [channel, device] = attachAndOpen(5);
    ASSERT_TRUE(channel);
    EXPECT_EQ(m_counts->next(), 1);
    EXPECT_EQ(channel->usbDeviceID(), 5);

    // Four bytes each way show that the channel is joined to this tunnel in both directions, with
    // nothing of the daemon's reply left in front of the payload.
    channel->send({'p', 'i', 'n', 'g'});
    EXPECT_EQ(readExactFrom(device, 4), Bytes({'p', 'i', 'n', 'g'}));
    const auto received = std::make_shared<Mailbox<ReceiveOutcome>>();
    channel->receiveExact(4, [received](ReceiveOutcome outcome) { received->push(std::move(outcome)); });
    ASSERT_TRUE(writeAllTo(device, {'p', 'o', 'n', 'g'}));
    EXPECT_EQ(received->next(), ReceiveOutcome(Bytes({'p', 'o', 'n', 'g'})));

    // Exactly one Listen and one Connect are expected. Their tags are 1 and 2, so numbering runs
    // on from one request to the next even though they have different purposes.
    const auto requests = m_daemon.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tag, 1u);
    EXPECT_EQ(requests[0].messageType(), "Listen");
    EXPECT_EQ(requests[1].tag, 2u);
    const PlistDictionary& connect = *requests[1].body;
    EXPECT_EQ(connect.string("MessageType"), "Connect");
    EXPECT_EQ(connect.integer("DeviceID"), 5);
    // The port travels in network byte order inside an ordinary integer: 47822 is 0xBACE, its
    // bytes swapped give 0xCEBA, and that is 52922. The log lines below show the port unswapped.
    EXPECT_EQ(connect.integer("PortNumber"), 52922);
    for (const auto& request : requests) {
        EXPECT_EQ(request.body->string("ClientVersionString"), "RavuCompanion");
        EXPECT_EQ(request.body->string("ProgName"), "RavuCompanion");
        EXPECT_EQ(request.body->string("BundleID"), "com.ravu.companion");
    }
    EXPECT_TRUE(m_log.contains("USB monitor active on " + socketPath() + " (port 47822)"));
    EXPECT_TRUE(m_log.contains("Physical USB iOS/iPadOS device attached (DeviceID 5)"));
    EXPECT_TRUE(m_log.contains("Opened wired USB tunnel to DeviceID 5 on port 47822"));
    ::close(device);
}

// Each event is followed by a plain attach of another device: once that one is counted, the
// event before it has been handled (events are handled in order) and the count shows whether it
// was taken as an attachment.
TEST_F(USBMuxBridgeTest, AttachedEventsOpenTunnelsOnlyForUsbDevices) {
    struct Case {
        const char* name;
        std::function<void(PlistDictionary&)> shape;
        bool opensTunnel;
        std::string handWrittenProperties = {};  // sent as XML as it stands, in place of `shape`
    };
    using namespace std::string_literals;
    // Of these cases, only the readable string "Network" keeps a device from being counted. A
    // missing, mistyped or unreadable ConnectionType is treated as USB. The last case needs the
    // `s` suffix, since a plain literal would end at its NUL byte and cut the XML short.
    const std::vector<Case> cases = {
        {"no Properties", [](PlistDictionary&) {}, true},
        {"Properties without ConnectionType", [](PlistDictionary& e) { e.setDictionary("Properties", {}); }, true},
        {"Properties not a dictionary", [](PlistDictionary& e) { e.setString("Properties", "USB"); }, true},
        {"ConnectionType not a string",
         [](PlistDictionary& e) {
             PlistDictionary properties;
             properties.setInteger("ConnectionType", 1);
             e.setDictionary("Properties", properties);
         },
         true},
        {"ConnectionType Network",
         [](PlistDictionary& e) {
             PlistDictionary properties;
             properties.setString("ConnectionType", "Network");
             e.setDictionary("Properties", properties);
         },
         false},
        {"ConnectionType holding a NUL byte",
         {},
         true,
         "<key>Properties</key><dict><key>ConnectionType</key><string>Net\0work</string></dict>"s},
    };
    startBridge();
    // The cases use the IDs 101 to 106 and their sentinels 1101 to 1106, so no attach repeats an
    // earlier one and connectsFor() can tell them apart.
    std::int64_t deviceID = 100;
    std::int64_t attached = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ++deviceID;
        // The hand-written case has an empty function here, which tests as false and selects the
        // raw packet.
        if (testCase.shape) {
            PlistDictionary event;
            event.setString("MessageType", "Attached");
            event.setInteger("DeviceID", static_cast<std::uint64_t>(deviceID));
            testCase.shape(event);
            m_daemon.sendEvent(event);
        } else {
            m_daemon.sendRaw(eventPacket("<key>MessageType</key><string>Attached</string><key>DeviceID</key><integer>" +
                                         std::to_string(deviceID) + "</integer>" + testCase.handWrittenProperties));
        }
        if (testCase.opensTunnel) {
            // No device is ever detached, so the expected count grows through all the cases: 1 and
            // 2 after the first, 3 and 4 after the second. The Network case adds one, for its
            // sentinel.
            EXPECT_EQ(m_counts->next(), ++attached);
        }
        m_daemon.attach(1000 + deviceID);
        EXPECT_EQ(m_counts->next(), ++attached);
        // Attempts run side by side: the sentinel's may reach the daemon first.
        ASSERT_TRUE(waitUntil([&] { return connectsFor(1000 + deviceID) == 1; }));
        if (testCase.opensTunnel) {
            EXPECT_TRUE(waitUntil([&] { return connectsFor(deviceID) == 1; }));
        } else {
            EXPECT_EQ(connectsFor(deviceID), 0u);  // never counted as attached, so never tried
        }
    }
}

TEST_F(USBMuxBridgeTest, EventsWithoutAUsableDeviceIDOrOfOtherTypesAreIgnored) {
    startBridge();
    const std::vector<std::function<void(PlistDictionary&)>> shapes = {
        [](PlistDictionary& e) { e.setString("MessageType", "Attached"); },
        [](PlistDictionary& e) {
            e.setString("MessageType", "Attached");
            // The digit 7 as a string is not taken as a number, although its text would convert.
            e.setString("DeviceID", "7");
        },
        [](PlistDictionary& e) {
            e.setString("MessageType", "Attached");
            // Becomes 2^64 - 1, the largest unsigned value, which does not fit the signed 64-bit
            // IDs that the bridge reports.
            e.setInteger("DeviceID", static_cast<std::uint64_t>(-1));
        },
        [](PlistDictionary& e) {
            e.setString("MessageType", "Paired");
            e.setInteger("DeviceID", 7);
        },
        [](PlistDictionary& e) { e.setInteger("DeviceID", 7); },
    };
    for (const auto& shape : shapes) {
        PlistDictionary event;
        shape(event);
        m_daemon.sendEvent(event);
    }
    using namespace std::string_literals;
    // The type reads "Attached" up to its NUL byte, so a reader that stopped there would take this
    // for a real attach. The `s` suffix covers the joined literals as a whole and so also keeps
    // the DeviceID that follows the NUL.
    m_daemon.sendRaw(
        eventPacket("<key>MessageType</key><string>Attached\0</string>"
                    "<key>DeviceID</key><integer>7</integer>"s));
    m_daemon.attach(8);
    EXPECT_EQ(m_counts->next(), 1) << "only the plain attach counted";
    ASSERT_TRUE(waitUntil([&] { return connectsFor(8) == 1; }));
    // Counts the Connect requests for all devices together, so an attempt under an ID that was
    // read wrongly would show up too.
    EXPECT_EQ(m_daemon.requestsOfType("Connect").size(), 1u);
}

TEST_F(USBMuxBridgeTest, RepeatedAttachStartsNothingButAttachAfterDetachStartsAnew) {
    USBMuxBridgeTimings timings = fastTimings();
    // With the short timeout the unanswered first attempt could fail and be repeated, which would
    // add Connect requests that have nothing to do with the attach events.
    timings.replyTimeout = 10s;
    startBridge(timings);
    m_daemon.setConnectAnswer(FakeUsbMuxDaemon::Answer::Never);  // attempts stay in flight
    m_daemon.attach(3);
    EXPECT_EQ(m_counts->next(), 1);
    m_daemon.attach(3);
    m_daemon.detach(3);
    // Reports come in order, so one for the repeated attach would lie between the 1 and this 0.
    EXPECT_EQ(m_counts->next(), 0) << "the repeated attach reported nothing";
    m_daemon.attach(3);
    EXPECT_EQ(m_counts->next(), 1);
    // Three attaches make two attempts: one for the first and one for the attach after the detach.
    // The new attempt starts although the first never received an answer.
    EXPECT_TRUE(waitUntil([&] { return connectsFor(3) == 2; }));
    EXPECT_TRUE(m_log.contains("USB device detached (DeviceID 3)"));
}

TEST_F(USBMuxBridgeTest, RefusedConnectIsRetriedUntilTheDaemonAccepts) {
    // Set before the bridge starts, so that the very first attempt is already refused.
    m_daemon.refuseConnects(2);
    startBridge();
    auto [channel, device] = attachAndOpen(4);
    ASSERT_TRUE(channel);
    // Two refusals and the accepted attempt make three, all from a single attach event.
    EXPECT_EQ(connectsFor(4), 3u);
    ::close(device);
}

TEST_F(USBMuxBridgeTest, TunnelClosedWhileAttachedIsReopenedButNotAfterDetach) {
    startBridge();
    auto [first, device] = attachAndOpen(6);
    ASSERT_TRUE(first);
    ::close(device);  // the device ends the stream
    // The test neither reads nor cancels the first channel, so the bridge has to notice the end of
    // the stream by itself.
    const auto reopened = m_daemon.tunnels().next();
    ASSERT_TRUE(reopened.has_value());
    const auto second = m_channels->next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(connectsFor(6), 2u);

    m_daemon.detach(6);
    // The first value is still the one from the attach, as attachAndOpen() does not take it;
    // reopening the tunnel added no report. The 0 shows that the detach has been handled, and only
    // then is the tunnel closed. Closed earlier, it could rightly be reopened.
    EXPECT_EQ(m_counts->next(), 1);
    EXPECT_EQ(m_counts->next(), 0);
    ::close(*reopened);
    const auto ended = std::make_shared<Mailbox<ReceiveOutcome>>();
    (*second)->receiveExact(1, [ended](ReceiveOutcome outcome) { ended->push(std::move(outcome)); });
    // A default-made outcome stands for a stream that has ended. Waiting for it makes sure the
    // channel has seen the close before the time without a reopening is measured.
    EXPECT_EQ(ended->next(), std::optional<ReceiveOutcome>(ReceiveOutcome{}));
    // The condition is never true, so this is a plain sleep of 3 × 120 = 360 ms.
    waitUntil([] { return false; }, 3 * fastTimings().retryAfterTunnelClosed);  // a reopening would come by now
    EXPECT_EQ(connectsFor(6), 2u);
}

TEST_F(USBMuxBridgeTest, DaemonRestartForgetsDevicesAndReconnects) {
    startBridge();
    auto [channel, device] = attachAndOpen(9);
    ASSERT_TRUE(channel);
    EXPECT_EQ(m_counts->next(), 1);
    m_daemon.stop();
    // No Detached event was sent: losing the daemon connection alone brings the count to 0.
    EXPECT_EQ(m_counts->next(), 0);
    m_daemon.start();
    ASSERT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 1; }));
    ::close(device);
    // The same ID is attached again and gets a tunnel. Had the bridge still held it as attached,
    // this would be a repeated attach and would start nothing.
    auto [again, reopened] = attachAndOpen(9);
    ASSERT_TRUE(again);
    EXPECT_EQ(m_counts->next(), 1);
    // One Listen for each connection, before and after the restart.
    EXPECT_EQ(m_daemon.requestsOfType("Listen").size(), 2u);
    ::close(reopened);
}

// After a lost daemon connection the device is attached anew while its first tunnel still runs;
// that tunnel ending later must not send the bridge after a third one.
TEST_F(USBMuxBridgeTest, TunnelLeftFromALostConnectionDoesNotUnmarkTheNewOne) {
    startBridge();
    auto [first, firstDevice] = attachAndOpen(20);
    ASSERT_TRUE(first);
    EXPECT_EQ(m_counts->next(), 1);
    // Drops only the listening connections. The daemon keeps running, and the first tunnel stays
    // open beside the second until the test closes it.
    m_daemon.dropListeners();
    EXPECT_EQ(m_counts->next(), 0);
    ASSERT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 1; }));
    auto [second, secondDevice] = attachAndOpen(20);
    ASSERT_TRUE(second);
    ::close(firstDevice);
    const auto ended = std::make_shared<Mailbox<ReceiveOutcome>>();
    first->receiveExact(1, [ended](ReceiveOutcome outcome) { ended->push(std::move(outcome)); });
    EXPECT_EQ(ended->next(), std::optional<ReceiveOutcome>(ReceiveOutcome{}));
    waitUntil([] { return false; }, 3 * fastTimings().retryAfterTunnelClosed);  // a reopening would come by now
    // One Connect for each of the two attaches. If the first tunnel's end cleared the mark the
    // second one set, the bridge would take device 20 for one without a tunnel and send a third.
    EXPECT_EQ(connectsFor(20), 2u);
    ::close(secondDevice);
}

TEST_F(USBMuxBridgeTest, MalformedPacketEndsTheListeningConnection) {
    // The two lengths lie just outside what is accepted: 16 leaves no room for a body, and
    // 1,048,577 is one above 1,048,576. The other two have correct lengths and fail on their
    // contents.
    const std::vector<std::pair<const char*, Bytes>> packets = {
        {"length 16", packetWithLength(16)},
        {"length 1,048,577", packetWithLength(1'048'577)},
        {"body not a property list", packetWithBody("not a plist")},
        {"root not a dictionary", packetWithBody("<plist version=\"1.0\"><array/></plist>")},
    };
    startBridge();
    std::size_t listens = 1;
    for (const auto& [name, packet] : packets) {
        SCOPED_TRACE(name);
        // The attached device makes the lost connection visible, because its count drops from 1 to
        // 0. It can use the same ID in each round, since the loss makes the bridge forget it.
        m_daemon.attach(2);
        EXPECT_EQ(m_counts->next(), 1);
        m_daemon.sendRaw(packet);
        EXPECT_EQ(m_counts->next(), 0);
        // Waits for the new Listen first, as a listener count of 1 on its own might still describe
        // the old connection. The first round expects two Listen requests in all, the fourth
        // expects five.
        ASSERT_TRUE(waitUntil([&] { return m_daemon.requestsOfType("Listen").size() == listens + 1; }));
        ASSERT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 1; }));
        ++listens;
        while (const auto fd = m_daemon.tunnels().next(0ms)) ::close(*fd);
    }
}

TEST_F(USBMuxBridgeTest, ListenRefusedOrUnansweredIsTriedAgain) {
    for (const auto answer : {FakeUsbMuxDaemon::Answer::No, FakeUsbMuxDaemon::Answer::Never}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // Does nothing in the first round. In the second it ends the previous bridge before the
        // daemon restarts, so that its requests do not mix with those counted below.
        m_bridge.reset();
        m_daemon.stop();
        m_daemon.start();
        m_daemon.setListenAnswer(answer);
        // The record carries over from the first round, so the second needs its own starting
        // point.
        const std::size_t before = m_daemon.requestsOfType("Listen").size();
        m_bridge = std::make_unique<USBMuxBridge>(kDevicePort, socketPath(), fastTimings());
        m_bridge->start();
        // The second request is the proof of a retry. More may have come by the time this looks,
        // hence "at least". With no answer, the first has to run into the 400 ms reply timeout
        // before the bridge can try again.
        ASSERT_TRUE(waitUntil([&] { return m_daemon.requestsOfType("Listen").size() >= before + 2; }));
        m_daemon.setListenAnswer(FakeUsbMuxDaemon::Answer::Yes);
        EXPECT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 1; }));
    }
}

TEST_F(USBMuxBridgeTest, NoDaemonYetIsRetriedUntilOneListens) {
    // The fixture's daemon is listening from its construction, so it has to be stopped to leave
    // the bridge with none.
    m_daemon.stop();
    m_bridge = std::make_unique<USBMuxBridge>(kDevicePort, socketPath(), fastTimings());
    m_bridge->start();
    waitUntil([] { return false; }, fastTimings().reconnectAfterFailure);  // at least one failed round
    m_daemon.start();
    EXPECT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 1; }));
}

// A socket left by a daemon that is gone: bound, never listened on, not removed.
void leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies one byte less than the field holds. The structure was zeroed, so the path stays
    // terminated even when it is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

// While no daemon answers, the bridge waits for its socket to change instead of trying again and
// again: it listens as soon as a daemon's socket appears, also in a folder made after the bridge
// started, or in place of one a gone daemon left.
TEST_F(USBMuxBridgeTest, ListensAsSoonAsTheDaemonsSocketAppears) {
    for (const bool staleSocket : {false, true}) {
        SCOPED_TRACE(staleSocket ? "a stale socket" : "no socket, no folder");
        USBMuxBridgeTimings timings = fastTimings();
        timings.reconnectAfterFailure = std::chrono::hours(1);  // only the watch brings it in time
        timings.lookAgainForDaemon = std::chrono::hours(1);
        // Each round has a path of its own, away from the fixture's daemon, which is still running
        // and would otherwise answer.
        const std::filesystem::path folder = m_folder / (staleSocket ? "stale" : "run");
        const std::string path = (folder / "usbmuxd").string();
        if (staleSocket) {
            std::filesystem::create_directory(folder);
            leaveStaleSocket(path);
        }
        m_bridge = std::make_unique<USBMuxBridge>(kDevicePort, path, timings);
        m_bridge->start();
        waitUntil([] { return false; }, 200ms);  // it has found nothing and waits
        // In the first round this makes the missing folder while the bridge is already waiting; in
        // the second the folder exists and nothing changes.
        std::filesystem::create_directories(folder);
        FakeUsbMuxDaemon daemon(path);
        EXPECT_TRUE(waitUntil([&] { return daemon.listenerCount() == 1; }));
        m_bridge.reset();  // while the daemon is still there
    }
}

TEST_F(USBMuxBridgeTest, StopReportsZeroTwiceAndLeavesTunnelsOpen) {
    startBridge();
    auto [channel, device] = attachAndOpen(11);
    ASSERT_TRUE(channel);
    EXPECT_EQ(m_counts->next(), 1);
    m_bridge->stop();
    // The attached device was one, so the first 0 is a real change. The second repeats it, and a
    // receiver must be able to take the same count twice.
    EXPECT_EQ(m_counts->next(), 0);
    EXPECT_EQ(m_counts->next(), 0);
    EXPECT_TRUE(waitUntil([&] { return m_daemon.listenerCount() == 0; })) << "the listening connection stays open";
    // The tunnel belongs to whoever holds the channel, so bytes still reach the device after the
    // bridge has stopped.
    channel->send({'s', 't', 'i', 'l', 'l'});
    EXPECT_EQ(readExactFrom(device, 5), Bytes({'s', 't', 'i', 'l', 'l'}));
    ::close(device);
}

// The loop of the first start must neither close the new loop's connection nor touch its devices.
TEST_F(USBMuxBridgeTest, QuickStopAndStartKeepsOneWorkingListener) {
    startBridge();
    for (int round = 0; round < 5; ++round) {
        m_bridge->stop();
        m_bridge->start();
    }
    // One Listen was already sent by startBridge(), so the second must come from a later start.
    // The listener count alone could still be that of the first connection.
    ASSERT_TRUE(
        waitUntil([&] { return m_daemon.requestsOfType("Listen").size() >= 2 && m_daemon.listenerCount() == 1; }));
    // Sleeps 2 × 150 = 300 ms, long enough for a leftover loop to reconnect and appear as a second
    // listener.
    waitUntil([] { return false; }, 2 * fastTimings().reconnectAfterLoss);
    EXPECT_EQ(m_daemon.listenerCount(), 1u) << "a stale loop kept listening, or none listens";
    // Takes out the zeros reported by the stops. A reported 0 does not end the loop, because the
    // condition asks whether a value was there and not what it is.
    while (m_counts->next(0ms)) {
    }
    auto [channel, device] = attachAndOpen(12);
    ASSERT_TRUE(channel);
    EXPECT_EQ(m_counts->next(), 1);
    ::close(device);
}

TEST_F(USBMuxBridgeTest, DestroyingTheBridgeEndsBlockedAttemptsAtOnce) {
    USBMuxBridgeTimings timings = fastTimings();
    // Far above the 10 s allowed below, so a destructor that sat out the reply would fail the
    // check, while a slow machine still passes.
    timings.replyTimeout = 60s;
    startBridge(timings);
    m_daemon.setConnectAnswer(FakeUsbMuxDaemon::Answer::Never);
    m_daemon.attach(13);
    // The Connect has reached the daemon and will get no answer, so the attempt is waiting for its
    // reply when the bridge is destroyed.
    ASSERT_TRUE(waitUntil([&] { return connectsFor(13) == 1; }));
    const auto before = std::chrono::steady_clock::now();
    m_bridge.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "waited for the daemon's reply";
}

}  // namespace
}  // namespace ravu::test
