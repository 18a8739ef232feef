// Input datagrams as they arrive on the UDP port (after opening). A datagram that decodes encodes
// to its canonical bytes (any nonzero byte reads as true but is written as 1), which decode to the
// same datagram; bytes are compared, as a NaN field equals nothing.

#include "FuzzTarget.h"
#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuProtocolError.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    using D = RavuDatagram;
    const RavuDatagram samples[] = {
        D::pointerMove(1.5f, -3.25f),
        D::scroll(0, -12, D::ScrollPhase::changed),
        D::click(D::MouseButton::left, 2),
        D::pointerButton(D::MouseButton::right, true),
        D::pinchZoom(0.125f),
        D::ping(1'772'719'629'250'000),
        D::pong(42),
    };
    std::vector<std::string> seeds;
    for (const auto& datagram : samples) seeds.push_back(asSeed(datagram.encode()));
    return seeds;
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    try {
        const Bytes canonical = RavuDatagram::decode(ByteView(data, size)).encode();
        fuzz::require(canonical.size() == size, "the length belongs to the tag");
        fuzz::require(RavuDatagram::decode(canonical).encode() == canonical, "canonical bytes round trip");
    } catch (const RavuProtocolError&) {
    }
    return 0;
}
