#pragma once

#include <filesystem>
#include <optional>

namespace ravu::platform {

// How many processors this process may keep busy: the CPUs of the calling thread's affinity
// mask, fewer when the cgroup's cpu.max (on the process's cgroup or one above it) allows less
// time; at least 1. The machine's core count says nothing under taskset or a container's quota,
// and compute threads beyond this number only wait for each other.
int usableProcessorCount();

// The cpu.max quota in CPUs (quota / period, rounded up) of the cgroup named in `selfCgroupFile`
// (/proc/self/cgroup, cgroup v2) under `cgroupRoot`, the smallest along the path up to the root;
// none when no level sets one.
std::optional<int> cgroupProcessorQuota(const std::filesystem::path& selfCgroupFile,
                                        const std::filesystem::path& cgroupRoot);

}  // namespace ravu::platform
