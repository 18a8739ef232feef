#pragma once

#include <QTcpSocket>
#include <deque>
#include <memory>

#include "companion/network/RavuTransportChannel.h"

namespace ravu {

// A channel over an accepted TCP connection.
//
// Thread: the socket's thread (the main thread); every call and every completion happens there.
// Completions are delivered from posted calls, never from inside a call of the channel or a
// signal of the socket, so a completion may drop the last reference to the channel.
//
// A send completes once all its bytes were handed to the system (the socket's written-byte
// count), or with the connection's error. Bytes read ahead of the receiver are capped at one
// largest frame with its header, as the reader pulls frames one at a time.
class TCPSocketChannel final : public RavuTransportChannel, public std::enable_shared_from_this<TCPSocketChannel> {
    struct Passkey {};

public:
    static std::size_t defaultReadAheadLimit();

    // Takes over a connected socket. The owner watches socket() for the end of the connection.
    static std::shared_ptr<TCPSocketChannel> create(std::unique_ptr<QTcpSocket> socket);

    TCPSocketChannel(Passkey, std::unique_ptr<QTcpSocket> socket);
    // Completes whatever still waits (receives with nothing, sends with ECANCELED), aborts the
    // connection and deletes the socket once control is back in its event loop.
    ~TCPSocketChannel() override;

    QTcpSocket* socket() const { return m_socket.get(); }

    bool isUSB() const override { return false; }
    std::optional<std::int64_t> usbDeviceID() const override { return std::nullopt; }
    void send(Bytes data, SendCompletion completion = {}) override;
    void receiveExact(std::size_t count, ReceiveCompletion completion) override;
    bool hasReceivedBytes() const override;
    void cancel() override;

private:
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    struct PendingSend {
        qint64 endOffset;  // total bytes queued once this send's bytes are in
        SendCompletion completion;
    };
    struct PendingReceive {
        std::size_t count;
        ReceiveCompletion completion;
    };

    void watchSocket();
    void noteFailure(TransportError error);
    void scheduleSettle();
    void settle();
    void settleSends();
    void settleReceives();
    void raiseReadAheadFor(std::size_t count);

    std::unique_ptr<QTcpSocket, DeleteLater> m_socket;
    std::deque<PendingSend> m_sends;
    std::deque<PendingReceive> m_receives;
    qint64 m_queuedBytes = 0;
    qint64 m_writtenBytes = 0;
    std::optional<TransportError> m_failure;  // the first error; later sends fail with it
    bool m_readEnded = false;
    bool m_deliveredBytes = false;
    bool m_cancelled = false;
    bool m_settleScheduled = false;
};

}  // namespace ravu
