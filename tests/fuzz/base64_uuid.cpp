// Base64 and UUID text from the wire. Base64 decoding is strict, so what decodes is exactly what
// encoding gives back; a UUID that parses prints as its text in upper case.

#include <algorithm>
#include <cctype>

#include "FuzzTarget.h"
#include "core/support/Base64.h"
#include "core/support/Uuid.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    return {base64Encode(Bytes(32, 0x11)), base64Encode(Bytes{0x00, 0x80, 0xFF}),
            base64Encode(Bytes{0xFB}),     base64UrlEncodeUnpadded(Bytes{0xFB, 0xFF, 0xBF}),
            Uuid::random().toString(),     "0f8fad5b-d9cb-469f-a165-70867728950e"};
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    const std::string_view text = fuzz::textOf(data, size);
    if (const auto bytes = base64Decode(text)) fuzz::require(base64Encode(*bytes) == text, "base64 round trip");
    if (const auto uuid = Uuid::parse(text)) {
        std::string upper(text);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        fuzz::require(uuid->toString() == upper, "UUID prints as its text in upper case");
        fuzz::require(Uuid::parse(uuid->toString()) == uuid, "UUID round trip");
    }
    return 0;
}
