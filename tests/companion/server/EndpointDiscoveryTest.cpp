#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "companion/server/EndpointDiscovery.h"

// The addresses this computer lists for its clients, read from real interfaces: a network
// namespace of the test's own with named interfaces, entered by one thread of the test (its
// child processes, the `ip` commands, inherit it).
namespace ravu {
namespace {

using namespace EndpointDiscovery;

// veth pairs stand in for cards (the far ends get no address); bridges are real bridges.
constexpr const char* kInterfaces = R"(set -e
ip link set lo up
ip link add eth0 type veth peer name eth0far
ip addr add 169.254.3.3/16 dev eth0
ip addr add 192.168.77.5/24 dev eth0
ip link add docker0 type bridge
ip addr add 172.17.0.1/16 dev docker0
ip link add virbr0 type bridge
ip addr add 192.168.122.1/24 dev virbr0
ip link add br-4f2a type bridge
ip addr add 172.18.0.1/16 dev br-4f2a
ip link add tailscale0 type veth peer name tailscale0far
ip addr add 100.101.102.103/32 dev tailscale0
ip link add wlan7 type veth peer name wlan7far
ip addr add 10.9.8.7/24 dev wlan7
ip addr add 100.64.0.9/10 dev wlan7
for link in eth0 eth0far docker0 virbr0 br-4f2a tailscale0 tailscale0far wlan7 wlan7far; do ip link set "$link" up; done
ip route add default via 10.9.8.1 dev wlan7
)";

std::vector<std::string> discoveredHere() {
    // /proc/net shows the namespace of the process's first thread; this thread's is here.
    return orderEndpoints(localHostname(), readInterfaceAddresses(),
                          defaultRouteInterface("/proc/thread-self/net/route"));
}

TEST(EndpointDiscoveryInANamespace, TheDefaultRouteFirstThenTheOverlayAndNoBridges) {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root for a network namespace of its own";
    bool madeInterfaces = false;
    std::vector<std::string> withRoute;
    std::vector<std::string> withoutRoute;
    std::thread inNamespace([&] {
        if (::unshare(CLONE_NEWNET) != 0) return;
        madeInterfaces = std::system(("bash -c '" + std::string(kInterfaces) + "'").c_str()) == 0;
        if (!madeInterfaces) return;
        withRoute = discoveredHere();
        std::system("ip route del default");
        withoutRoute = discoveredHere();
    });
    inNamespace.join();
    if (!madeInterfaces) GTEST_SKIP() << "skipped: this kernel cannot make veth pairs and bridges here";

    const std::string host = localHostname().value_or("");
    ASSERT_FALSE(host.empty());
    // The overlay addresses in the system's order, the one on the default route's card included;
    // that card's own address is the LAN address.
    EXPECT_EQ(withRoute, (std::vector<std::string>{host, "10.9.8.7", "100.101.102.103", "100.64.0.9"}));
    // Without a default route, the first address that is not link-local (bridges left out).
    EXPECT_EQ(withoutRoute, (std::vector<std::string>{host, "192.168.77.5", "100.101.102.103", "100.64.0.9"}));
}

}  // namespace
}  // namespace ravu
