#pragma once

// Disk space for tests. A tiny tmpfs over a folder, to see what code does on a nearly full disk. The mount lives in a
// mount namespace of the calling thread's own (the rest of the machine never sees it), so only
// that thread and what it starts later see the small disk. Needs root; `mounted()` says whether
// it worked.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ravu::testing {

// What the fixtures tell the model stores is free, whatever this machine's disk holds: their
// downloads are small, but the stores reserve room for the real models' sizes.
inline std::optional<std::int64_t> plentyOfDiskSpace(const std::filesystem::path&) { return std::int64_t{1} << 40; }

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : m_folder(folder) {
        if (::geteuid() != 0) return;
        static thread_local bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) return;
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

}  // namespace ravu::testing
