#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <functional>
#include <memory>

#include "companion/server/NonceReplayGuard.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"

namespace ravu {

// The input-datagram socket. Every datagram that opens with the current key and was not seen
// before is decoded and handed on at once, in the socket's ready-read handler, whoever sent it;
// a ping is answered with a sealed pong from the same socket to the sender. Anything else is
// dropped without a word. Main thread.
class UdpInputListener final : public QObject {
public:
    using DatagramHandler = std::function<void(const RavuDatagram&)>;

    struct Context {
        const std::unique_ptr<RavuCipher>& cipher;  // the server's; replaced when the secret is reset
        NonceReplayGuard& replays;                  // shared with the control channels
        DatagramHandler handler;
    };

    explicit UdpInputListener(Context context);

    // False with the socket's error text in `error` when the port cannot be bound.
    bool bind(quint16 port, QString& error);
    quint16 localPort() const { return m_socket.localPort(); }

private:
    void drain();
    void handle(const std::uint8_t* data, std::size_t size, const QHostAddress& sender, quint16 senderPort);

    Context m_context;
    QUdpSocket m_socket;
};

}  // namespace ravu
