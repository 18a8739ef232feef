#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "companion/server/UdpDatagramReader.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"
#include "platform/events/EventSink.h"

namespace ravu {

class MainThreadRelay;
class NonceReplayGuard;

// The input-datagram socket. A reader thread takes every datagram off it, opens it with the
// current key and refuses replays (UdpDatagramReader), so that datagrams without the key cost
// the main thread nothing; the ones that opened come here in batches, one per read of the
// socket, and are handed on in order, whoever sent them, the events of one batch going out to
// the desktop together. A ping is answered with a sealed pong
// from the same socket to its sender, here, after the input before it: it measures the way input
// goes. Main thread.
class UdpInputListener final : public QObject {
public:
    using DatagramHandler = std::function<void(const RavuDatagram&)>;

    struct Context {
        const RavuCipher& key;      // the key at the start; setKey() replaces it
        NonceReplayGuard& replays;  // shared with the control channels
        DatagramHandler handler;
        platform::EventSink& events;  // where the handler's events go, one batch at a time
    };

    explicit UdpInputListener(Context context);
    ~UdpInputListener() override;

    // IPv6 and IPv4 alike where the host has IPv6, else IPv4. False with the reason in `error`
    // when the port cannot be bound; a port in use by anyone else fails too.
    bool bind(quint16 port, QString& error);
    quint16 localPort() const { return m_port; }
    // The secret was replaced: datagrams open, and pongs are sealed, with this key from now on.
    void setKey(const RavuCipher& key);

private:
    void deliver(const UdpDatagramReader::Batch& batch);
    void answer(const RavuDatagram::Ping& ping, const UdpDatagramReader::Opened& from);

    RavuCipher m_key;
    NonceReplayGuard& m_replays;
    DatagramHandler m_handler;
    platform::EventSink& m_events;
    int m_fd = -1;
    quint16 m_port = 0;
    std::shared_ptr<MainThreadRelay> m_mainThread;
    std::unique_ptr<UdpDatagramReader> m_reader;
};

}  // namespace ravu
