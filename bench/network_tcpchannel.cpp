// Frames through a TCP channel on loopback, beside the same frames through plain blocking reads
// and writes on a loopback TCP connection: the session loop's receive pattern (a 4-byte header,
// then the body, then the next header from the completion) and ordered sends. The channel runs
// on the Qt event loop of the benchmark's thread, as it does on the main thread.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>

#include "FrameStreams.h"
#include "RatioReporter.h"
#include "companion/network/TCPSocketChannel.h"

namespace {

using namespace ravu::bench;
using ravu::Bytes;
using ravu::TCPSocketChannel;

int connectedTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    return fd;
}

// A loopback connection: the channel over the accepted side, `peer` the plain other end.
struct ChannelConnection {
    ChannelConnection() {
        if (!server.listen(QHostAddress::LocalHost)) std::abort();
        peer = connectedTo(server.serverPort());
        if (!server.waitForNewConnection(5000)) std::abort();
        channel = TCPSocketChannel::create(std::unique_ptr<QTcpSocket>(server.nextPendingConnection()));
    }
    QTcpServer server;
    int peer = -1;
    std::shared_ptr<TCPSocketChannel> channel;
};

// A loopback connection between two plain sockets.
struct PlainConnection {
    PlainConnection() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        peer = connectedTo(ntohs(address.sin_port));
        local = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
        if (local < 0) std::abort();
    }
    int local = -1;
    int peer = -1;
};

void untilDone(const std::function<void(std::function<void()>)>& start) {
    QEventLoop loop;
    start([&loop] { loop.quit(); });
    loop.exec();
}

void receiveThroughChannel(benchmark::State& state) {
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    ChannelConnection connection;
    const auto peer = Peer::writing(connection.peer, framesOf(bodySize, kFramesPerIteration));
    for (auto _ : state) {
        untilDone([&](std::function<void()> done) { receiveFrames(connection.channel, kFramesPerIteration, done); });
    }
    connection.channel->cancel();
    countFrames(state, bodySize + 4);
}

void receivePlainly(benchmark::State& state) {
    PlainConnection connection;
    receivePlainlyOver(state, connection.local, connection.peer);
}

void sendThroughChannel(benchmark::State& state) {
    const Bytes frame = framesOf(static_cast<std::size_t>(state.range(0)), 1);
    ChannelConnection connection;
    const auto peer = Peer::draining(connection.peer);
    for (auto _ : state) {
        std::vector<Bytes> frames = framesToSend(state, frame);
        untilDone([&](std::function<void()> done) {
            for (int i = 0; i < kFramesPerIteration; ++i) {
                connection.channel->send(std::move(frames[static_cast<std::size_t>(i)]),
                                         [i, done](std::optional<ravu::TransportError>) {
                                             if (i == kFramesPerIteration - 1) done();
                                         });
            }
        });
    }
    connection.channel->cancel();
    countFrames(state, frame.size());
}

void sendPlainly(benchmark::State& state) {
    PlainConnection connection;
    sendPlainlyOver(state, connection.local, connection.peer);
}

BENCHMARK(receiveThroughChannel)->Name("receive/ours")->Apply(frameSizes);
BENCHMARK(receivePlainly)->Name("receive/reference")->Apply(frameSizes);
BENCHMARK(sendThroughChannel)->Name("send/ours")->Apply(frameSizes);
BENCHMARK(sendPlainly)->Name("send/reference")->Apply(frameSizes);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return ravu::bench::runWithRatios(argc, argv);
}
