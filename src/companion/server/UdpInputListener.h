#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

#include "companion/server/NonceReplayGuard.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"
#include "platform/events/EventSink.h"

namespace ravu {

// The input-datagram socket. Every datagram that opens with the current key and was not seen
// before is decoded and handed on at once, in the socket's read handler, whoever sent it; a ping
// is answered with a sealed pong from the same socket to the sender. Anything else is dropped
// without a word. The socket is drained in batches (one system call for many datagrams), so a
// busy sender costs little more than the opening of its boxes, and the events of one batch go out
// to the desktop together. Main thread.
class UdpInputListener final : public QObject {
public:
    using DatagramHandler = std::function<void(const RavuDatagram&)>;

    struct Context {
        const std::unique_ptr<RavuCipher>& cipher;  // the server's; replaced when the secret is reset
        NonceReplayGuard& replays;                  // shared with the control channels
        DatagramHandler handler;
        platform::EventSink& events;  // where the handler's events go
    };

    explicit UdpInputListener(Context context);
    ~UdpInputListener() override;

    // IPv6 and IPv4 alike where the host has IPv6, else IPv4. False with the reason in `error`
    // when the port cannot be bound; a port in use by anyone else fails too.
    bool bind(quint16 port, QString& error);
    quint16 localPort() const { return m_port; }

private:
    struct Batch;

    void drain();
    void handle(const std::uint8_t* data, std::size_t size, const void* sender, unsigned senderLength);

    Context m_context;
    int m_fd = -1;
    quint16 m_port = 0;
    std::unique_ptr<Batch> m_batch;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace ravu
