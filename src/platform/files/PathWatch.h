#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace ravu::platform {

// Tells when the file at a path may have changed: written, created, removed or renamed, also when
// a folder on its path that was missing comes later (or one goes). Linux inotify: read
// `descriptor()` with poll() or a socket notifier, then call takeChanges(). One thread at a time.
class PathWatch {
public:
    explicit PathWatch(std::filesystem::path file);
    ~PathWatch();
    PathWatch(const PathWatch&) = delete;
    PathWatch& operator=(const PathWatch&) = delete;

    // -1 when the system cannot watch (no inotify): the owner then has to look now and then.
    int descriptor() const { return m_fd; }
    // Reads what the descriptor holds without waiting; true when something on the path changed,
    // in which case the watches follow the path as it is now.
    bool takeChanges();

private:
    void arm();
    void disarm();

    std::filesystem::path m_file;
    int m_fd = -1;
    std::map<int, std::string> m_watches;  // descriptor to the name below it that matters ("" for the file)
};

}  // namespace ravu::platform
