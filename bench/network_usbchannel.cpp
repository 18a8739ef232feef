// Frames through a USB tunnel channel over a socket pair, beside the same frames through plain
// blocking reads and writes on the same kind of socket pair: the session loop's receive pattern
// (a 4-byte header, then the body, then the next header from the completion) and ordered sends.
// The channel completes every send, from its writer when the socket was full; "handedOffSend"
// compares its sends with the plain writes done the same way, each frame handed to a writer
// thread and completed there.
#include <sys/socket.h>

#include <future>

#include "FrameStreams.h"
#include "RatioReporter.h"
#include "companion/network/USBFileDescriptorChannel.h"

namespace {

using namespace ravu::bench;
using ravu::Bytes;
using ravu::USBFileDescriptorChannel;

struct SocketPair {
    SocketPair() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    }
    int ends[2];
};

void receiveThroughChannel(benchmark::State& state) {
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    SocketPair pair;
    const auto peer = Peer::writing(pair.ends[1], framesOf(bodySize, kFramesPerIteration));
    const auto channel = USBFileDescriptorChannel::create(pair.ends[0], 1);
    for (auto _ : state) {
        std::promise<void> done;
        receiveFrames(channel, kFramesPerIteration, [&done] { done.set_value(); });
        done.get_future().wait();
    }
    channel->cancel();
    countFrames(state, bodySize + 4);
}

void receivePlainly(benchmark::State& state) {
    SocketPair pair;
    receivePlainlyOver(state, pair.ends[0], pair.ends[1]);
}

void sendThroughChannel(benchmark::State& state) {
    const Bytes frame = framesOf(static_cast<std::size_t>(state.range(0)), 1);
    SocketPair pair;
    const auto peer = Peer::draining(pair.ends[1]);
    const auto channel = USBFileDescriptorChannel::create(pair.ends[0], 1);
    for (auto _ : state) {
        std::vector<Bytes> frames = framesToSend(state, frame);
        std::promise<void> done;
        for (int i = 0; i < kFramesPerIteration; ++i) {
            channel->send(std::move(frames[static_cast<std::size_t>(i)]),
                          [i, &done](std::optional<ravu::TransportError>) {
                              if (i == kFramesPerIteration - 1) done.set_value();
                          });
        }
        done.get_future().wait();
    }
    channel->cancel();
    countFrames(state, frame.size());
}

void sendPlainly(benchmark::State& state) {
    SocketPair pair;
    sendPlainlyOver(state, pair.ends[0], pair.ends[1]);
}

void sendHandedOff(benchmark::State& state) {
    SocketPair pair;
    sendHandedOffOver(state, pair.ends[0], pair.ends[1]);
}

BENCHMARK(receiveThroughChannel)->Name("receive/ours")->Apply(frameSizes);
BENCHMARK(receivePlainly)->Name("receive/reference")->Apply(frameSizes);
BENCHMARK(sendThroughChannel)->Name("send/ours")->Apply(frameSizes);
BENCHMARK(sendPlainly)->Name("send/reference")->Apply(frameSizes);
BENCHMARK(sendThroughChannel)->Name("handedOffSend/ours")->Apply(frameSizes);
BENCHMARK(sendHandedOff)->Name("handedOffSend/reference")->Apply(frameSizes);

}  // namespace

int main(int argc, char** argv) { return ravu::bench::runWithRatios(argc, argv); }
