#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "companion/network/USBFileDescriptorChannel.h"
#include "companion/network/USBMuxProtocol.h"

namespace ravu {

// The bridge's waits. The defaults are the product's; tests shorten them.
struct USBMuxBridgeTimings {
    std::chrono::milliseconds retryAfterFailedConnect{1400};
    std::chrono::milliseconds retryAfterTunnelClosed{1200};
    // Listen refused, or the daemon's socket refusing just after it changed; otherwise, while no
    // daemon answers, the bridge waits for its socket to change, and looks again only after
    // lookAgainForDaemon.
    std::chrono::milliseconds reconnectAfterFailure{2000};
    std::chrono::milliseconds lookAgainForDaemon{60000};
    std::chrono::milliseconds reconnectAfterLoss{1500};  // the listening connection dropped
    std::chrono::milliseconds replyTimeout{10000};       // a daemon that stops answering a request
};

// The client of the USB multiplexing daemon: keeps one connection in listen mode, follows devices
// attached by USB and opens a tunnel to `targetPort` on each, retrying without limit, and
// reconnects when the daemon goes away.
//
// Threads: all state lives on the bridge's state queue. A listener thread blocks on the daemon
// connection; each tunnel attempt blocks on a thread of its own. The callbacks run on those
// threads, never on the owner's: onAttachedCountChanged on the state queue (and, after a lost
// daemon connection, on the listener thread), onUSBChannelOpened on the state queue.
class USBMuxBridge {
public:
    using AttachedCountChanged = std::function<void(std::int64_t count)>;
    using ChannelOpened = std::function<void(std::shared_ptr<USBFileDescriptorChannel>)>;

    explicit USBMuxBridge(std::uint16_t targetPort, std::string daemonSocketPath = USBMuxProtocol::kDefaultSocketPath,
                          USBMuxBridgeTimings timings = {});
    // Stops, ends every thread of the bridge and waits for them. Tunnels already handed over stay
    // open; they belong to their owner. Not to be called from the bridge's own callbacks.
    ~USBMuxBridge();
    USBMuxBridge(const USBMuxBridge&) = delete;
    USBMuxBridge& operator=(const USBMuxBridge&) = delete;

    // Set before start(). Without a channel callback, a tunnel that opens is closed at once and
    // not retried: there is nobody to serve it.
    void setOnAttachedCountChanged(AttachedCountChanged callback);
    void setOnUSBChannelOpened(ChannelOpened callback);

    // Both return at once; the work is queued on the state queue.
    void start();
    // Forgets every device and reports 0. Does not close tunnels.
    void stop();

private:
    class Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace ravu
