/*
 * Tests three small pieces the server leans on: the window of nonces already seen, the per-peer
 * limit on reports, and the choice and order of the addresses offered to clients. Time is a local
 * variable that the limiter reads through a lambda, so a test moves it by hand and never sleeps.
 * Endpoint ordering takes its interfaces and route as plain values, so no test depends on the
 * machine's own network. The routing table is likewise a file the test writes.
 */
#include <gtest/gtest.h>

#include "companion/server/EndpointDiscovery.h"
#include "companion/server/NonceReplayGuard.h"
#include "companion/server/PeerEventLimiter.h"
#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using namespace std::chrono_literals;

// Sets the two ends of the 12-byte nonce, bytes 0 and 11, so that a guard comparing too few bytes
// would take boxWithNonce(1) and boxWithNonce(1, 1) for the same one.
Bytes boxWithNonce(std::uint8_t first, std::uint8_t last = 0) {
    Bytes box(40, 0);
    box[0] = first;
    box[11] = last;
    return box;
}

TEST(NonceReplayGuard, RefusesARepeatedNonceWithinTheWindowOnly) {
    NonceReplayGuard guard(3);
    EXPECT_TRUE(guard.acceptFresh(boxWithNonce(1)));
    EXPECT_FALSE(guard.acceptFresh(boxWithNonce(1)));
    EXPECT_TRUE(guard.acceptFresh(boxWithNonce(1, 1))) << "the last nonce byte counts too";
    EXPECT_TRUE(guard.acceptFresh(boxWithNonce(2)));
    EXPECT_TRUE(guard.acceptFresh(boxWithNonce(3)));  // the window is full: nonce 1 is forgotten
    EXPECT_EQ(guard.size(), 3u);
    // Taking nonce 1 in again pushes out the oldest entry left, (1, 1). The window is then 2, 3,
    // 1, which is why 3 is still refused.
    EXPECT_TRUE(guard.acceptFresh(boxWithNonce(1)));
    EXPECT_FALSE(guard.acceptFresh(boxWithNonce(3)));
    EXPECT_FALSE(guard.acceptFresh(Bytes(11, 0))) << "shorter than a nonce";
}

TEST(PeerEventLimiter, LetsOneReportPerPeerAndIntervalThroughAndCountsTheRest) {
    std::chrono::nanoseconds now{0};
    PeerEventLimiter limiter(1s, [&] { return now; });
    // An admitted report returns how many were held back for that peer since its last one; a
    // held-back report returns nullopt.
    EXPECT_EQ(limiter.admit("a"), 0);
    EXPECT_EQ(limiter.admit("a"), std::nullopt);
    EXPECT_EQ(limiter.admit("b"), 0) << "peers are limited apart";
    EXPECT_EQ(limiter.admit("a"), std::nullopt);
    now += 999ms;
    EXPECT_EQ(limiter.admit("a"), std::nullopt);
    now += 1ms;
    // The interval runs from the last admitted report, not from the refusal 1 ms ago. The count is
    // 3: two refusals for "a" at time 0 and one at 999 ms.
    EXPECT_EQ(limiter.admit("a"), 3);
    EXPECT_EQ(limiter.admit("a"), std::nullopt);
}

TEST(PeerEventLimiter, StaysBoundedUnderAFloodOfPeers) {
    std::chrono::nanoseconds now{0};
    PeerEventLimiter limiter(1s, [&] { return now; });
    for (std::size_t i = 0; i < PeerEventLimiter::kMaxTrackedPeers; ++i) limiter.admit(std::to_string(i));
    EXPECT_EQ(limiter.admit("one more"), std::nullopt) << "held back while every peer is recent";
    now += 1s;
    // 0 and not 1: the refusal while the table was full was not counted against the new name.
    EXPECT_EQ(limiter.admit("one more"), 0) << "quiet peers are forgotten";
}

TEST(EndpointDiscovery, OverlayAddressesAreRecognisedByTheirFirstTwoNumbers) {
    for (const char* yes : {"100.64.0.1", "100.127.255.254", "100.100.1.1"})
        EXPECT_TRUE(EndpointDiscovery::isTailscaleCGNAT(yes)) << yes;
    // The second number must lie in 64 to 127, so 63 and 128 are the nearest misses. Addresses
    // with three or five parts are refused even when they begin correctly.
    for (const char* no : {"100.63.255.255", "100.128.0.1", "10.64.0.1", "100.64.1", "", "100.64.0.1.5"}) {
        EXPECT_FALSE(EndpointDiscovery::isTailscaleCGNAT(no)) << no;
    }
}

TEST(EndpointDiscovery, OrdersHostNameThenTheDefaultRoutesAddressThenOverlayAddresses) {
    using EndpointDiscovery::InterfaceAddress;
    const struct {
        const char* name;
        // The two flags of an address are "up" and "loopback", in that order.
        std::vector<InterfaceAddress> addresses;
        std::optional<std::string> route;
        std::vector<std::string> expected;
    } cases[] = {
        {"default route wins, the last of its addresses",
         {{"wlan0", "192.168.1.5", true, false}, {"eth0", "10.0.0.7", true, false}, {"eth0", "10.0.0.8", true, false}},
         "eth0",
         {"studio.local", "10.0.0.8"}},
        {"no route: the first that is not link-local",
         {{"bridge0", "169.254.3.3", true, false},
          {"en5", "172.16.0.2", true, false},
          {"en6", "172.16.0.3", true, false}},
         std::nullopt,
         {"studio.local", "172.16.0.2"}},
        {"loopback, down interfaces and virtual bridges are left out",
         {{"lo", "127.0.0.1", true, true},
          {"docker0", "172.17.0.1", true, false},
          {"virbr0", "192.168.122.1", true, false},
          {"veth1234", "10.9.9.9", true, false},
          {"br-abc", "172.18.0.1", true, false},
          {"eth1", "10.1.1.1", false, false},
          {"eth0", "192.168.0.9", true, false}},
         std::nullopt,
         {"studio.local", "192.168.0.9"}},
        {"an overlay address is never the LAN address and is listed once",
         {{"tailscale0", "100.101.102.103", true, false},
          {"eth0", "100.64.0.1", true, false},
          {"tailscale0", "100.101.102.103", true, false},
          {"eth0", "192.168.0.2", true, false}},
         "eth0",
         {"studio.local", "192.168.0.2", "100.101.102.103", "100.64.0.1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndpointDiscovery::orderEndpoints("studio.local", c.addresses, c.route), c.expected) << c.name;
    }
    EXPECT_EQ(EndpointDiscovery::orderEndpoints(std::nullopt, {}, std::nullopt), std::vector<std::string>{});
}

TEST(EndpointDiscovery, TheDefaultRouteIsTheOneWithTheLowestMetric) {
    testing::TemporaryFolder folder;
    const auto table = folder / "route";
    // Two rows have the all-zero destination of a default route; eth0 wins with metric 100 against
    // 600 although wlan0 comes first. The last row is a subnet route. writeFileAtomically returns
    // an error, hence ASSERT_FALSE.
    ASSERT_FALSE(writeFileAtomically(table,
                                     "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                     "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\n"
                                     "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\n"
                                     "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\n"));
    EXPECT_EQ(EndpointDiscovery::defaultRouteInterface(table), "eth0");
    EXPECT_EQ(EndpointDiscovery::defaultRouteInterface(folder / "missing"), std::nullopt);
}

}  // namespace
}  // namespace ravu
