#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/support/Geometry.h"

namespace ravu::platform {

// The device types of the desktop portal's remote desktop.
namespace PortalDevices {
inline constexpr std::uint32_t kKeyboard = 1;
inline constexpr std::uint32_t kPointer = 2;
}  // namespace PortalDevices

// One screen the desktop shares: its PipeWire node and, where the desktop says so, where it lies
// in the desktop's coordinates (GNOME says, KDE 5.27 gives only the size).
struct PortalStream {
    std::uint32_t node = 0;
    std::optional<Point> position;
    double width = 0;
    double height = 0;
    friend bool operator==(const PortalStream&, const PortalStream&) = default;
};

// A descriptor connected to the desktop's PipeWire with access to the session's streams; closed
// with the last holder.
class PipeWireRemote {
public:
    explicit PipeWireRemote(int fd) : m_fd(fd) {}
    ~PipeWireRemote();
    PipeWireRemote(const PipeWireRemote&) = delete;
    PipeWireRemote& operator=(const PipeWireRemote&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// What the user's answer to the portal's dialog allows, for as long as the session lives.
// `generation` counts the sessions started in this run, so a holder can tell a new session from
// the one it knew.
struct PortalGrant {
    std::uint64_t generation = 0;
    std::uint32_t devices = 0;
    std::vector<PortalStream> streams;
    std::shared_ptr<PipeWireRemote> pipeWire;

    bool controlsInput() const {
        return (devices & PortalDevices::kKeyboard) != 0 && (devices & PortalDevices::kPointer) != 0;
    }
    bool sharesScreen() const { return !streams.empty() && pipeWire != nullptr; }
};

}  // namespace ravu::platform
