#include "platform/files/PathWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace ravu::platform {

namespace {

constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

PathWatch::PathWatch(std::filesystem::path file)
    : m_file(std::move(file)), m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0) arm();
}

PathWatch::~PathWatch() {
    if (m_fd >= 0) ::close(m_fd);
}

// The file itself when it is there, and the nearest folder on its path that is there, for the
// name below it: the file's own folder in the usual case.
void PathWatch::arm() {
    const int fileWatch = ::inotify_add_watch(m_fd, m_file.c_str(), kFileEvents);
    if (fileWatch >= 0) m_watches[fileWatch] = "";
    std::filesystem::path below = m_file;
    for (std::filesystem::path folder = m_file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        const int watch = ::inotify_add_watch(m_fd, folder.c_str(), kFolderEvents | IN_ONLYDIR);
        if (watch >= 0) {
            m_watches[watch] = below.filename().string();
            return;
        }
        if (folder == folder.parent_path()) return;
        below = folder;
    }
}

void PathWatch::disarm() {
    for (const auto& [watch, name] : m_watches) ::inotify_rm_watch(m_fd, watch);
    m_watches.clear();
}

bool PathWatch::takeChanges() {
    if (m_fd < 0) return false;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto watch = m_watches.find(event->wd);
            // Watches let go of (IN_IGNORED) and other names in a watched folder do not matter.
            if (watch == m_watches.end() || (event->mask & IN_IGNORED) != 0) continue;
            if (watch->second.empty() || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0 ||
                (event->len > 0 && watch->second == event->name)) {
                changed = true;
            }
        }
    }
    if (changed) {
        disarm();
        arm();
    }
    return changed;
}

}  // namespace ravu::platform
