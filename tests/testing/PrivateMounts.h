#pragma once

// Folders on file systems of the test's own, in a mount namespace of the calling thread's own
// (root only), so that a real full disk or read-only file system can be had without touching the
// machine's mounts. Threads started afterwards by the calling thread share the namespace. The
// mounts end with the object, and with the process in any case.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ravu::testing {

class PrivateMounts {
public:
    static constexpr const char* kFiller = ".filler";

    PrivateMounts() {
        if (::geteuid() != 0) {
            m_whyNot = "needs root for a mount namespace";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            m_whyNot = std::string("no mount namespace: ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_whyNot = std::string("mounts cannot be made private: ") + std::strerror(errno);
        }
    }
    // The mount points go too, so that the folders holding them can be removed.
    ~PrivateMounts() {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
            ::umount2(it->c_str(), MNT_DETACH);
            std::error_code ignored;
            std::filesystem::remove_all(*it, ignored);
        }
    }
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    bool available() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }

    // A tmpfs of 64 KiB on `folder`, made when missing.
    bool mountSmallTmpfs(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) return false;
        m_mounts.push_back(folder);
        return true;
    }

    // `folder`, made when missing, bound read-only onto itself.
    bool bindReadOnly(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        m_mounts.push_back(folder);
        return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    // Takes every free byte of the tmpfs at `tmpfs` into one file at its root, or gives them back.
    static bool fill(const std::filesystem::path& tmpfs) {
        const int fd = ::open((tmpfs / kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(4096, '\0');
        ssize_t written = 0;
        do {
            written = ::write(fd, block.data(), block.size());
        } while (written > 0);
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    static void unfill(const std::filesystem::path& tmpfs) { std::filesystem::remove(tmpfs / kFiller); }

private:
    std::string m_whyNot;
    std::vector<std::filesystem::path> m_mounts;
};

}  // namespace ravu::testing
