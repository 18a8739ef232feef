#pragma once

#include <filesystem>
#include <string>

namespace ravu {

// What telemetry reports about the machine. Read once: none of it changes while running.
struct HostFacts {
    std::string deviceModel;  // the DMI product name (repaired to UTF-8), else the machine type uname reports
    // Always major.minor.patch: os-release's VERSION_ID (with Debian's point release from
    // debian_version when it is of the same major version), else the kernel's version.
    std::string osVersion;

    static HostFacts detect();

    static std::string deviceModelFrom(const std::filesystem::path& dmiProductName);
    static std::string osVersionFrom(const std::filesystem::path& osRelease,
                                     const std::filesystem::path& fallbackOsRelease,
                                     const std::filesystem::path& debianVersion);
};

}  // namespace ravu
