#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/support/Bytes.h"
#include "platform/PlatformResult.h"
#include "platform/speech/SystemSpeechAnalyzer.h"

namespace ravu {

// Float samples as 16-bit little-endian PCM, scaled by 32767 and truncated toward zero; values
// at or beyond ±1 become ±32767.
Bytes floatSamplesToPcm16(std::span<const float> samples);

// The installed locale for `currentLocale` ("fr_CA"): the same identifier, else the first with
// the same language, else the first English one, else "en_US".
std::string bestInstalledLocale(const std::vector<std::string>& installedLocales, const std::string& currentLocale);

// Transcribes one utterance with the system's analyzer through a WAV file "ravu-sa-<UUID>.wav"
// in `temporaryFolder`, created for the owner only and removed on every way out. The result is
// the non-blank result texts, trimmed and joined by single spaces. Blocking: worker thread.
platform::Result<std::string> transcribeWithSystemSpeechAnalyzer(platform::SystemSpeechAnalyzer& analyzer,
                                                                 std::span<const float> samples, int sampleRate,
                                                                 const std::string& currentLocale,
                                                                 const std::filesystem::path& temporaryFolder);

}  // namespace ravu
