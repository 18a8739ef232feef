// Recognised text, which follows whatever a speaker said: the clean-up and the rule-based polish,
// alone and one after the other as the dictation engine runs them. Both give UTF-8.

#include "FuzzTarget.h"
#include "core/audio/RavuAudioUtilities.h"
#include "core/support/UnicodeText.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds() {
    return {"[BLANK_AUDIO]",
            "(music) hello [laughs] there *sighs* ♪ la la ♪",
            "Thank you for watching",
            "um so I I think we should uh meet on monday comma okay question mark",
            "send it to ana dot lopez at example dot com new line thanks",
            "my list one apples two pears three plums",
            "open the iphone app on the mac book and ask rover",
            "no wait I mean the other one period new paragraph bye"};
}

}  // namespace ravu::fuzz

namespace {

bool isUtf8(const std::string& text) { return ravu::repairedUtf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    namespace audio = RavuAudioUtilities;
    const std::string_view text = fuzz::textOf(data, size);
    const std::string cleaned = audio::cleanTranscript(text);
    fuzz::require(isUtf8(cleaned), "clean-up gives UTF-8");
    fuzz::require(isUtf8(audio::smartPolishDeterministic(text)), "polish gives UTF-8");
    fuzz::require(isUtf8(audio::smartPolishDeterministic(cleaned)), "polish gives UTF-8");
    return 0;
}
