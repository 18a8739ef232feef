#include "companion/server/EndpointDiscovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <memory>
#include <sstream>

#include "companion/server/HostName.h"
#include "core/support/AtomicFile.h"

namespace ravu::EndpointDiscovery {
namespace {

bool isVirtualBridge(std::string_view name) {
    for (std::string_view prefix : {"docker", "virbr", "veth", "br-"}) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

void appendOnce(std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

std::optional<std::string> localHostname() {
    std::string name = kernelHostName();
    if (name.empty()) return std::nullopt;
    if (!name.ends_with(".local")) name += ".local";
    return name;
}

bool isTailscaleCGNAT(std::string_view address) {
    std::vector<long> numbers;
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t dot = std::min(address.find('.', start), address.size());
        const std::string_view part = address.substr(start, dot - start);
        long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (!part.empty() && error == std::errc() && end == part.data() + part.size()) numbers.push_back(value);
        start = dot + 1;
    }
    return numbers.size() == 4 && numbers[0] == 100 && numbers[1] >= 64 && numbers[1] <= 127;
}

std::vector<InterfaceAddress> readInterfaceAddresses() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return {};
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        std::array<char, NI_MAXHOST> text{};
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), text.data(), text.size(), nullptr, 0, NI_NUMERICHOST) !=
            0) {
            continue;
        }
        addresses.push_back(
            {entry->ifa_name, text.data(), (entry->ifa_flags & IFF_UP) != 0, (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    return addresses;
}

// Columns: Iface Destination Gateway Flags RefCnt Use Metric ...; a destination of 00000000 is
// the default route.
std::optional<std::string> defaultRouteInterface(const std::filesystem::path& routeTable) {
    const auto contents = readWholeFile(routeTable);
    if (!contents) return std::nullopt;
    std::istringstream lines(*contents);
    std::string line;
    std::getline(lines, line);  // the heading
    std::optional<std::string> best;
    long bestMetric = std::numeric_limits<long>::max();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use;
        long metric = 0;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric)) continue;
        if (destination != "00000000" || metric >= bestMetric) continue;
        best = name;
        bestMetric = metric;
    }
    return best;
}

std::vector<std::string> orderEndpoints(const std::optional<std::string>& hostName,
                                        const std::vector<InterfaceAddress>& addresses,
                                        const std::optional<std::string>& defaultRoute) {
    std::optional<std::string> preferred;
    std::optional<std::string> fallback;
    std::vector<std::string> overlay;
    for (const auto& entry : addresses) {
        if (!entry.isUp || entry.isLoopback || isVirtualBridge(entry.interfaceName)) continue;
        if (isTailscaleCGNAT(entry.address)) {
            appendOnce(overlay, entry.address);
        } else if (defaultRoute && entry.interfaceName == *defaultRoute) {
            preferred = entry.address;
        } else if (!fallback && !entry.address.starts_with("169.254.")) {
            fallback = entry.address;
        }
    }
    std::vector<std::string> endpoints;
    if (hostName) endpoints.push_back(*hostName);
    if (const auto& lan = preferred ? preferred : fallback) appendOnce(endpoints, *lan);
    for (const auto& address : overlay) appendOnce(endpoints, address);
    return endpoints;
}

std::vector<std::string> discoverEndpoints() {
    return orderEndpoints(localHostname(), readInterfaceAddresses(), defaultRouteInterface());
}

}  // namespace ravu::EndpointDiscovery
