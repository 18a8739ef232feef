#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/PlatformResult.h"

struct pw_thread_loop;
struct pw_context;
struct pw_core;

namespace ravu::platform {

// One connection to the desktop's PipeWire over a descriptor the portal handed out, with the
// thread that runs every stream made on it ("screen.capture"). Streams are made, changed and
// ended with the loop locked; their callbacks run on the loop's thread, with the lock held.
class PipeWireConnection {
public:
    // Takes the descriptor, also when it fails.
    static Result<std::shared_ptr<PipeWireConnection>> open(int fd);
    ~PipeWireConnection();

    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    pw_thread_loop* loop() const { return m_loop; }
    pw_core* core() const { return m_core; }
    bool isBroken() const { return m_broken.load(); }

    // Holds the loop's lock for a scope: no stream callback runs meanwhile.
    class Lock {
    public:
        explicit Lock(const PipeWireConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pw_thread_loop* m_loop;
    };

private:
    PipeWireConnection() = default;
    static void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    std::atomic<bool> m_broken{false};
};

}  // namespace ravu::platform
