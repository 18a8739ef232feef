// The settings record and the shortcut deck, as clients send them and as "settings.json" and
// "shortcuts.json" hold them: whatever decodes survives a round trip unchanged.

#include "FuzzTarget.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/ShortcutDeck.h"
#include "testing/SampleControlMessages.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    return {encodeJsonText(ControlSettings::defaults()), encodeJsonText(testing::changedSettings()),
            encodeJsonText(testing::sampleDeck()), encodeJsonText(ShortcutDeckSnapshot(0, {}))};
}

template <class T>
void roundTrips(std::string_view text) {
    try {
        const T value = decodeJsonText<T>(text);
        require(decodeJsonText<T>(encodeJsonText(value)) == value, "round trip");
    } catch (const DecodingError&) {
    }
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = ravu::fuzz::textOf(data, size);
    ravu::fuzz::roundTrips<ravu::ControlSettings>(text);
    ravu::fuzz::roundTrips<ravu::ShortcutDeckSnapshot>(text);
    return 0;
}
