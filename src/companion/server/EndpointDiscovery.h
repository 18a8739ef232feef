#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravu::EndpointDiscovery {

// One IPv4 address of a network interface.
struct InterfaceAddress {
    std::string interfaceName;
    std::string address;  // dotted decimal
    bool isUp = false;
    bool isLoopback = false;
};

// The addresses a client can reach this computer at, in the order it should try them: the
// ".local" host name, the LAN address, then the overlay network's addresses (100.64.0.0/10).
std::vector<std::string> discoverEndpoints();

// The same from given facts, for tests and for the discovery above. The LAN address is the last
// one on `defaultRouteInterface`, else the first one that is not link-local (169.254.x.x).
// Loopback, interfaces that are down and virtual bridges (docker*, virbr*, veth*, br-*) are left
// out; an overlay address is listed only as such, never as the LAN address.
std::vector<std::string> orderEndpoints(const std::optional<std::string>& hostName,
                                        const std::vector<InterfaceAddress>& addresses,
                                        const std::optional<std::string>& defaultRouteInterface);

// The kernel's host name with ".local" appended unless it ends so already; absent when empty.
std::optional<std::string> localHostname();
// Exactly four decimal numbers, the first 100, the second 64 to 127.
bool isTailscaleCGNAT(std::string_view address);
// Every up IPv4 interface address, in the system's order; empty when the list cannot be read.
std::vector<InterfaceAddress> readInterfaceAddresses();
// The interface of the IPv4 default route with the lowest metric, from /proc/net/route.
std::optional<std::string> defaultRouteInterface(const std::filesystem::path& routeTable = "/proc/net/route");

}  // namespace ravu::EndpointDiscovery
