#pragma once

// A tmpfs of a given size over a folder (made if missing): a nearly full disk, to see what code
// does then, or a roomy one, so that a download's check for free space does not depend on what
// the machine's disk has left (a tmpfs takes memory only for what is written to it). The mount
// lives in a mount namespace of the calling thread's own (the rest of the machine never sees it),
// so only that thread and the threads it starts later see the disk. Needs root; `mounted()` says
// whether it worked.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace ravu::testing {

class TmpfsDisk {
public:
    // Room for the largest model a test could ask for, several times over.
    static constexpr std::uint64_t kRoomyBytes = 64ull << 30;

    TmpfsDisk(const std::filesystem::path& folder, std::uint64_t bytes) : m_folder(folder) {
        if (::geteuid() != 0) return;
        static thread_local bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) return;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsDisk() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    TmpfsDisk(const TmpfsDisk&) = delete;
    TmpfsDisk& operator=(const TmpfsDisk&) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

}  // namespace ravu::testing
