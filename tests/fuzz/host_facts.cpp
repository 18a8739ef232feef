// The host's own files, as another tool may have written them: /etc/machine-info (the pretty host
// name), os-release and debian_version (the system's version), the DMI product name and
// /proc/net/route (the default route). The name they give goes into a pairing URI, which reads
// back equal; the version is always major.minor.patch; every text is well-formed UTF-8.

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "companion/server/EndpointDiscovery.h"
#include "companion/server/HostName.h"
#include "core/protocol/RavuPairing.h"
#include "core/support/UnicodeText.h"
#include "telemetry/HostFacts.h"

namespace ravu::fuzz {
namespace {

// The values index both kFileNames and the parts of an input, so the order here, the names and the
// order of the parts in the seeds must change together. kPartCount stays last, as it is the number
// of parts.
enum Part { kMachineInfo, kOsRelease, kDebianVersion, kProductName, kRouteTable, kPartCount };
constexpr const char* kFileNames[kPartCount] = {"machine-info", "os-release", "debian_version", "product_name",
                                                "route"};

// Made on the first call and reused for every later input of the process.
const std::filesystem::path& folder() {
    static const std::filesystem::path made = scratchFolder("host");
    return made;
}

// Truncating keeps the tail of a longer earlier input out of the file. The stream is a temporary,
// so it is flushed and closed at the end of the statement, before anything reads the file.
void write(Part part, const std::string& contents) {
    std::ofstream(folder() / kFileNames[part], std::ios::binary | std::ios::trunc) << contents;
}

// Wants exactly two dots with at least one digit before, between and after them. "12.5.0" passes;
// "12.5" has one dot too few, "12..5" fails at its second dot, and "12.5." ends without a digit.
// The cast is needed because isdigit is undefined for negative char values.
bool isMajorMinorPatch(const std::string& version) {
    int dots = 0;
    bool digitBefore = false;
    for (const char c : version) {
        if (c == '.') {
            if (!digitBefore) return false;
            ++dots;
            digitBefore = false;
        } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            digitBefore = true;
        } else {
            return false;
        }
    }
    return dots == 2 && digitBefore;
}

}  // namespace

// The first seed has quotes escaped inside a quoted name and a route table with a default route.
// The second has bytes that are not UTF-8, a version without numbers and an empty route table.
std::vector<std::string> fuzzSeeds() {
    return {
        joinedParts({"PRETTY_HOSTNAME=\"Studio \\\"Desk\\\"\"\n", "VERSION_ID=\"12\"\n", "12.5\n", "ThinkPad X1\n",
                     "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                     "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\n"}),
        joinedParts({"PRETTY_HOSTNAME='Jos\xe9 PC'\n", "VERSION_ID=24.04\n", "trixie/sid\n", "\xff\xfe\n", ""}),
    };
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    using namespace ravu::fuzz;
    const auto parts = partsOf(textOf(data, size), kPartCount);
    // Parts the input lacks are empty strings, so all five files are rewritten each time and a
    // result depends on the current input alone.
    for (int part = 0; part < kPartCount; ++part) write(static_cast<Part>(part), parts[part]);
    const auto file = [](Part part) { return folder() / kFileNames[part]; };

    const std::string name = hostDisplayName(file(kMachineInfo));
    require(isWellFormedUtf8(name), "the host name is UTF-8");
    const auto route = EndpointDiscovery::defaultRouteInterface(file(kRouteTable));
    std::vector<EndpointDiscovery::InterfaceAddress> addresses = {{"lo", "127.0.0.1", true, true}};
    // The interface name is whatever the route table held. It gets an address here so that the
    // ordering has an interface matching the route.
    if (route) addresses.push_back({*route, "10.0.0.2", true, false});
    const auto endpoints = EndpointDiscovery::orderEndpoints(name + ".local", addresses, route);
    const auto payload = RavuPairingPayload::make(Uuid::random(), name, Bytes(32, 7), 47820, 47821, endpoints);
    // The name and the endpoints derived from it come from fuzzed text, so this also tests that
    // the URI escapes them and restores them unchanged.
    require(RavuPairingPayload::fromURIString(payload.toURIString()) == payload, "the pairing URI reads back");

    // No file named "none" is ever written to the folder, so that path is missing for every input.
    require(isMajorMinorPatch(HostFacts::osVersionFrom(file(kOsRelease), folder() / "none", file(kDebianVersion))),
            "the version is major.minor.patch");
    require(isWellFormedUtf8(HostFacts::deviceModelFrom(file(kProductName))), "the device model is UTF-8");
    return 0;
}
