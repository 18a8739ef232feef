#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct pw_core;

namespace ravu::platform {

// Watches the desktop's stream node for what a capture's own stream is not told. A node that
// offers the screen only in GPU buffers (every format with a DMA-BUF modifier) never links to a
// capture that reads shared memory, and a node that goes leaves the capture linked to nothing:
// both without a word from PipeWire. Made and ended with the connection's loop locked; the
// callbacks run on the loop's thread, with the lock held.
class PipeWireNodeWatch {
public:
    struct Callbacks {
        std::function<void()> gpuBuffersOnly;  // once, when the node's formats were read
        std::function<void()> removed;
    };

    PipeWireNodeWatch(pw_core* core, std::uint32_t node, Callbacks callbacks);
    ~PipeWireNodeWatch();

    PipeWireNodeWatch(const PipeWireNodeWatch&) = delete;
    PipeWireNodeWatch& operator=(const PipeWireNodeWatch&) = delete;

private:
    struct Proxies;
    std::unique_ptr<Proxies> m_proxies;
};

}  // namespace ravu::platform
