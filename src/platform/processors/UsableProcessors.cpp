#include "platform/processors/UsableProcessors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace ravu::platform {
namespace {

// The cgroup v2 path of this process ("0::/user.slice/..."), relative to the hierarchy's root.
std::optional<std::filesystem::path> unifiedCgroupPath(const std::filesystem::path& selfCgroupFile) {
    std::ifstream in(selfCgroupFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0::/", 0) == 0) return std::filesystem::path(line.substr(4));
    }
    return std::nullopt;
}

// "max 100000" sets no limit; "150000 100000" allows 1.5 CPUs, which two threads can use.
std::optional<int> quotaIn(const std::filesystem::path& cpuMax) {
    std::ifstream in(cpuMax);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0) return std::nullopt;
    try {
        const long long allowed = std::stoll(quota);
        if (allowed <= 0) return std::nullopt;
        return static_cast<int>(std::min<long long>((allowed + period - 1) / period, 1 << 20));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int affinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
}

}  // namespace

std::optional<int> cgroupProcessorQuota(const std::filesystem::path& selfCgroupFile,
                                        const std::filesystem::path& cgroupRoot) {
    const auto relative = unifiedCgroupPath(selfCgroupFile);
    if (!relative) return std::nullopt;
    std::optional<int> smallest;
    std::filesystem::path level = cgroupRoot;
    const auto consider = [&] {
        if (const auto quota = quotaIn(level / "cpu.max")) smallest = std::min(smallest.value_or(*quota), *quota);
    };
    consider();
    for (const auto& part : *relative) {
        if (part.empty() || part == "." || part == "..") continue;
        level /= part;
        consider();
    }
    return smallest;
}

int usableProcessorCount() {
    const int affinity = affinityCount();
    const auto quota = cgroupProcessorQuota("/proc/self/cgroup", "/sys/fs/cgroup");
    return std::clamp(quota.value_or(affinity), 1, affinity);
}

}  // namespace ravu::platform
