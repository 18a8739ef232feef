#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "companion/server/EndpointDiscovery.h"
#include "testing/companion/server/ServerTestFixture.h"

// The pairing code follows the computer's addresses. The test's main thread, and so the server
// on it, enters a network namespace of its own, where an interface gains and loses addresses
// through `ip` (a child of that thread, in the same namespace).
namespace ravu {
namespace {

using testing::spinUntil;

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

TEST(AddressChanges, ThePairingURIFollowsAddressesAddedAndRemoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0);
    // A veth pair stands in for a card, where dummy interfaces are not built into the kernel.
    if (!run("ip link set lo up && (ip link add ravu0 type dummy 2>/dev/null || ip link add ravu0 type veth peer "
             "name ravu0far && ip link set ravu0far up) && ip link set ravu0 up")) {
        GTEST_SKIP() << "this kernel can make neither a dummy interface nor a veth pair here";
    }
    testing::ServerFixture f;
    RavuServer& server = f.started();
    const auto listed = [&] { return RavuPairingPayload::fromURIString(server.pairingURI().toStdString()).endpoints; };
    const std::string host = EndpointDiscovery::localHostname().value_or("");
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(listed(), std::vector<std::string>{host});

    const struct {
        const char* command;
        std::vector<std::string> endpoints;
    } steps[] = {
        {"ip addr add 10.77.0.5/24 dev ravu0", {host, "10.77.0.5"}},
        {"ip addr add 100.100.7.8/32 dev ravu0", {host, "10.77.0.5", "100.100.7.8"}},
        {"ip addr del 10.77.0.5/24 dev ravu0", {host, "100.100.7.8"}},
        {"ip link set ravu0 down", {host}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(run(step.command));
        EXPECT_TRUE(spinUntil([&] { return listed() == step.endpoints; }));
        QStringList shown;
        for (const auto& endpoint : step.endpoints) shown.append(QString::fromStdString(endpoint));
        EXPECT_EQ(server.endpoints(), shown);
    }
}

}  // namespace
}  // namespace ravu
