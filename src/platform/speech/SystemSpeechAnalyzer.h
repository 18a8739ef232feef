#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformResult.h"

namespace ravu::platform {

// The desktop's own on-device speech recogniser, where the system has one. Linux desktops have
// none, so the backend made here answers that it is not available; the dictation engine then
// uses Whisper for every mode.
class SystemSpeechAnalyzer {
public:
    virtual ~SystemSpeechAnalyzer() = default;

    virtual bool isAvailable() const = 0;

    // Identifiers ("en_US") of the locales whose transcription assets are installed, in the
    // system's order.
    virtual std::vector<std::string> installedLocales() = 0;

    // Transcribes a whole 16-bit PCM WAV file in `locale`: the text of each result, in order.
    // Blocks until the file is analysed; never called on the main thread.
    virtual Result<std::vector<std::string>> transcribeFile(const std::filesystem::path& wavFile,
                                                            const std::string& locale) = 0;
};

std::unique_ptr<SystemSpeechAnalyzer> makeSystemSpeechAnalyzer();

}  // namespace ravu::platform
