// Control-message JSON as a client sends it: anything decoded encodes to a message that decodes
// to the same message again.

#include <optional>

#include "FuzzTarget.h"
#include "core/protocol/RavuControlMessage.h"
#include "testing/SampleControlMessages.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const auto& message : testing::oneMessagePerCase()) seeds.push_back(encodeControlMessage(message));
    return seeds;
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    std::optional<RavuControlMessage> message;
    try {
        message = decodeControlMessage(fuzz::textOf(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    fuzz::require(decodeControlMessage(encodeControlMessage(*message)) == *message, "message round trip");
    return 0;
}
