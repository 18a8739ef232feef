#include "companion/server/UdpInputListener.h"

#include <array>
#include <exception>

namespace ravu {
namespace {

// Far above any sealed datagram: a longer one is cut, fails to open and is dropped.
constexpr std::size_t kReceiveBufferSize = 2048;

}  // namespace

UdpInputListener::UdpInputListener(Context context) : m_context(std::move(context)) {
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpInputListener::drain);
}

bool UdpInputListener::bind(quint16 port, QString& error) {
    // Not shared: a second instance on the same port must fail instead of splitting the input.
    if (m_socket.bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress)) return true;
    error = m_socket.errorString();
    return false;
}

void UdpInputListener::drain() {
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    QHostAddress sender;
    quint16 senderPort = 0;
    while (m_socket.hasPendingDatagrams()) {
        const qint64 size =
            m_socket.readDatagram(reinterpret_cast<char*>(buffer.data()), buffer.size(), &sender, &senderPort);
        if (size > 0) handle(buffer.data(), static_cast<std::size_t>(size), sender, senderPort);
    }
}

void UdpInputListener::handle(const std::uint8_t* data, std::size_t size, const QHostAddress& sender,
                              quint16 senderPort) {
    const RavuCipher& cipher = *m_context.cipher;
    const ByteView box(data, size);
    try {
        const Bytes plaintext = cipher.open(box);
        if (!m_context.replays.acceptFresh(box)) return;
        const RavuDatagram datagram = RavuDatagram::decode(plaintext);
        if (const auto* ping = datagram.get<RavuDatagram::Ping>()) {
            const Bytes pong = cipher.seal(RavuDatagram::pong(ping->timestampMicros).encode());
            m_socket.writeDatagram(reinterpret_cast<const char*>(pong.data()), static_cast<qint64>(pong.size()), sender,
                                   senderPort);
            return;
        }
        m_context.handler(datagram);
    } catch (const std::exception&) {
        // Not ours, not a datagram, or a pong that could not be sealed: dropped.
    }
}

}  // namespace ravu
