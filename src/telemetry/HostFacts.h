#pragma once

#include <filesystem>
#include <string>

namespace ravu {

// What telemetry reports about the machine. Read once: none of it changes while running.
struct HostFacts {
    std::string deviceModel;  // the DMI product name, else the machine type uname reports
    std::string osVersion;    // VERSION_ID of os-release, else the kernel release

    static HostFacts detect();

    static std::string deviceModelFrom(const std::filesystem::path& dmiProductName);
    static std::string osVersionFrom(const std::filesystem::path& osRelease,
                                     const std::filesystem::path& fallbackOsRelease);
};

}  // namespace ravu
