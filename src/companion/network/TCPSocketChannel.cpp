#include "companion/network/TCPSocketChannel.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <limits>

namespace ravu {

namespace {

TransportError errorFor(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::RemoteHostClosedError:
            return posixTransportError(EPIPE);
        case QAbstractSocket::SocketTimeoutError:
            return posixTransportError(ETIMEDOUT);
        case QAbstractSocket::NetworkError:
            return posixTransportError(ENETDOWN);
        case QAbstractSocket::SocketResourceError:
            return posixTransportError(ENOBUFS);
        default:
            return posixTransportError(EIO);
    }
}

}  // namespace

std::size_t TCPSocketChannel::defaultReadAheadLimit() { return kLargestFrameWithHeader; }

std::shared_ptr<TCPSocketChannel> TCPSocketChannel::create(std::unique_ptr<QTcpSocket> socket) {
    auto channel = std::make_shared<TCPSocketChannel>(Passkey{}, std::move(socket));
    channel->watchSocket();
    return channel;
}

TCPSocketChannel::TCPSocketChannel(Passkey, std::unique_ptr<QTcpSocket> socket) : m_socket(socket.release()) {
    m_socket->setParent(nullptr);  // an accepted socket starts as a child of its server; the channel owns it now
    m_socket->setReadBufferSize(static_cast<qint64>(kLargestFrameWithHeader));
}

TCPSocketChannel::~TCPSocketChannel() {
    QObject::disconnect(m_socket.get(), nullptr, m_socket.get(), nullptr);
    m_cancelled = true;
    m_readEnded = true;
    noteFailure(posixTransportError(ECANCELED));
    settleSends();
    settleReceives();
    m_socket->abort();
}

// Signal handlers only record what happened; completions wait for the posted settle().
void TCPSocketChannel::watchSocket() {
    QTcpSocket* socket = m_socket.get();
    const std::weak_ptr<TCPSocketChannel> weak = weak_from_this();
    QObject::connect(socket, &QIODevice::readyRead, socket, [weak] {
        if (const auto self = weak.lock()) self->scheduleSettle();
    });
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [weak](qint64 count) {
        if (const auto self = weak.lock()) {
            self->m_writtenBytes += count;
            self->scheduleSettle();
        }
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [weak](QAbstractSocket::SocketError error) {
        if (const auto self = weak.lock()) {
            self->noteFailure(errorFor(error));
            self->scheduleSettle();
        }
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [weak] {
        if (const auto self = weak.lock()) {
            self->m_readEnded = true;
            self->noteFailure(posixTransportError(EPIPE));
            self->scheduleSettle();
        }
    });
    if (socket->state() != QAbstractSocket::ConnectedState) {
        m_readEnded = true;
        noteFailure(posixTransportError(ENOTCONN));
    }
}

void TCPSocketChannel::send(Bytes data, SendCompletion completion) {
    const auto size = static_cast<qint64>(data.size());
    bool accepted = !m_failure;
    if (accepted && size > 0) {
        accepted = m_socket->write(reinterpret_cast<const char*>(data.data()), size) == size;
        if (!accepted) noteFailure(posixTransportError(EPIPE));
        // Hands the system what it takes now, without blocking; left to itself the socket would
        // write one buffer chunk per event-loop round.
        if (accepted) m_socket->flush();
    }
    if (accepted) m_queuedBytes += size;
    if (completion) {
        const qint64 endOffset = accepted ? m_queuedBytes : std::numeric_limits<qint64>::max();
        m_sends.push_back({endOffset, std::move(completion)});
    }
    scheduleSettle();
}

void TCPSocketChannel::receiveExact(std::size_t count, ReceiveCompletion completion) {
    m_receives.push_back({count, std::move(completion)});
    scheduleSettle();
}

bool TCPSocketChannel::hasReceivedBytes() const {
    if (m_deliveredBytes || m_socket->bytesAvailable() > 0) return true;
    const qintptr fd = m_socket->socketDescriptor();
    int waiting = 0;
    return fd >= 0 && ::ioctl(static_cast<int>(fd), FIONREAD, &waiting) == 0 && waiting > 0;
}

void TCPSocketChannel::cancel() {
    if (m_cancelled) return;
    // abort() tells the socket's watchers at once; one of them may drop the last reference.
    const auto keepAlive = shared_from_this();
    m_cancelled = true;
    m_readEnded = true;
    noteFailure(posixTransportError(ECANCELED));
    m_socket->abort();
    scheduleSettle();
}

void TCPSocketChannel::noteFailure(TransportError error) {
    if (!m_failure) m_failure = error;
}

void TCPSocketChannel::scheduleSettle() {
    if (m_settleScheduled) return;
    m_settleScheduled = true;
    QMetaObject::invokeMethod(
        m_socket.get(),
        [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->settle();
        },
        Qt::QueuedConnection);
}

void TCPSocketChannel::settle() {
    m_settleScheduled = false;
    settleSends();
    settleReceives();
}

// In order: a send is done once the written-byte count passes its end, failed once the
// connection failed first.
void TCPSocketChannel::settleSends() {
    while (!m_sends.empty()) {
        PendingSend& front = m_sends.front();
        std::optional<TransportError> outcome;
        if (front.endOffset > m_writtenBytes) {
            if (!m_failure) return;
            outcome = m_failure;
        }
        SendCompletion completion = std::move(front.completion);
        m_sends.pop_front();
        completion(outcome);
    }
}

// Bytes that arrived before the end of the stream are still delivered when they fill the receive;
// a cancelled channel delivers nothing more.
void TCPSocketChannel::settleReceives() {
    while (!m_receives.empty()) {
        PendingReceive& front = m_receives.front();
        std::optional<Bytes> outcome;
        const auto count = static_cast<qint64>(front.count);
        if (!m_cancelled && m_socket->bytesAvailable() >= count) {
            outcome = Bytes(front.count);  // read straight into the caller's bytes
            m_socket->read(reinterpret_cast<char*>(outcome->data()), count);
            m_deliveredBytes = m_deliveredBytes || count > 0;
        } else if (!m_readEnded) {
            raiseReadAheadFor(front.count);
            return;
        } else if (m_socket->isOpen()) {
            m_socket->readAll();  // a short read at the end takes the last bytes with it
        }
        ReceiveCompletion completion = std::move(front.completion);
        m_receives.pop_front();
        completion(std::move(outcome));
    }
}

// A receive larger than the read-ahead cap could never be met under it.
void TCPSocketChannel::raiseReadAheadFor(std::size_t count) {
    const auto needed = static_cast<qint64>(count);
    if (needed > m_socket->readBufferSize()) m_socket->setReadBufferSize(needed);
}

}  // namespace ravu
