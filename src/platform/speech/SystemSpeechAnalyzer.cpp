/*
 * The factory here hands out a backend that holds no state, reports itself unavailable, lists no
 * locales and answers a transcription with an error, so callers get an object to ask rather than
 * null.
 */
#include "platform/speech/SystemSpeechAnalyzer.h"

namespace ravu::platform {
namespace {

class AbsentSystemSpeechAnalyzer final : public SystemSpeechAnalyzer {
public:
    bool isAvailable() const override { return false; }
    std::vector<std::string> installedLocales() override { return {}; }
    Result<std::vector<std::string>> transcribeFile(const std::filesystem::path&, const std::string&) override {
        return PlatformError{0, "This system has no on-device speech recognizer."};
    }
};

}  // namespace

std::unique_ptr<SystemSpeechAnalyzer> makeSystemSpeechAnalyzer() {
    return std::make_unique<AbsentSystemSpeechAnalyzer>();
}

}  // namespace ravu::platform
