/*
 * Transcribes samples with the system's speech analyzer, which reads a file and not memory. The
 * samples become 16-bit PCM, are wrapped as WAV and written to a temporary file; then a locale is
 * chosen from the installed ones and the analyzer runs on the file. A failure at any step is
 * returned as an error, and the texts of a successful run are joined into one.
 */
#include "companion/voice/engine/SystemSpeechPath.h"

#include <cmath>
#include <system_error>

#include "core/audio/RavuAudioUtilities.h"
#include "core/support/AtomicFile.h"
#include "core/support/JoinedText.h"
#include "core/support/LittleEndian.h"
#include "core/support/UnicodeText.h"
#include "core/support/Uuid.h"

namespace ravu {
namespace {

constexpr float kPcmScale = 32767.0f;

// Takes "fr" from both "fr_CA" and "fr-CA". Without a separator the search gives npos, and the
// whole string is the language.
std::string languageOf(const std::string& locale) { return locale.substr(0, locale.find_first_of("_-")); }

// Removes the file when the call leaves, whichever way; a failed removal is ignored.
class RemovedOnExit {
public:
    explicit RemovedOnExit(std::filesystem::path path) : m_path(std::move(path)) {}
    ~RemovedOnExit() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // A copy would delete the file when it went out of scope, while the original still stood for
    // it.
    RemovedOnExit(const RemovedOnExit&) = delete;
    RemovedOnExit& operator=(const RemovedOnExit&) = delete;

private:
    std::filesystem::path m_path;
};

// The pieces are views into `texts`, which must outlive the join. Blank entries are dropped so
// that they leave no double spaces.
std::string joinedNonBlank(const std::vector<std::string>& texts) {
    std::vector<std::string_view> pieces;
    for (const std::string& text : texts) {
        const std::string_view piece = trimmedBy(text, isWhiteSpaceOrNewline);
        if (!piece.empty()) pieces.push_back(piece);
    }
    return joined(pieces, " ");
}

}  // namespace

Bytes floatSamplesToPcm16(std::span<const float> samples) {
    Bytes pcm;
    pcm.reserve(samples.size() * 2);
    for (const float x : samples) {
        const float bounded = x >= 1.0f ? 1.0f : (x > -1.0f ? x : -1.0f);  // NaN counts as -1
        // For example, 0.5 scales to 16383.5 and becomes 16383, and -0.5 becomes -16383. The bound
        // above keeps the product within the 16-bit range, without which the conversion would be
        // undefined.
        const auto value = static_cast<std::int16_t>(std::trunc(bounded * kPcmScale));
        appendLittleEndian(pcm, static_cast<std::uint16_t>(value));
    }
    return pcm;
}

std::string bestInstalledLocale(const std::vector<std::string>& installedLocales, const std::string& currentLocale) {
    for (const std::string& locale : installedLocales) {
        if (locale == currentLocale) return currentLocale;
    }
    const std::string language = languageOf(currentLocale);
    // An empty language, as from an empty locale, would otherwise match an installed entry that
    // has no language either.
    if (!language.empty()) {
        for (const std::string& locale : installedLocales) {
            if (languageOf(locale) == language) return locale;
        }
    }
    for (const std::string& locale : installedLocales) {
        if (locale.starts_with("en")) return locale;
    }
    // The last resort is returned even though it is not among the installed locales.
    return "en_US";
}

platform::Result<std::string> transcribeWithSystemSpeechAnalyzer(platform::SystemSpeechAnalyzer& analyzer,
                                                                 std::span<const float> samples, int sampleRate,
                                                                 const std::string& currentLocale,
                                                                 const std::filesystem::path& temporaryFolder) {
    const auto wav =
        RavuAudioUtilities::wrapPCM16AsWAV(floatSamplesToPcm16(samples), static_cast<std::uint32_t>(sampleRate));
    if (!wav) return platform::PlatformError{EINVAL, "The audio does not fit a WAV file."};
    // The random UUID keeps the files of different utterances apart.
    const auto file = temporaryFolder / ("ravu-sa-" + Uuid::random().toString() + ".wav");
    if (const std::error_code error = writeFileAtomically(file, asText(*wav), 0600, Durability::cacheOnly)) {
        return platform::PlatformError{error.value(), error.message()};
    }
    // Needs a name: an unnamed object would be destroyed at the end of this statement and take the
    // file away before the analyzer reads it.
    const RemovedOnExit removal(file);
    const std::string locale = bestInstalledLocale(analyzer.installedLocales(), currentLocale);
    auto results = analyzer.transcribeFile(file, locale);
    if (!results) return results.error();
    return joinedNonBlank(results.value());
}

}  // namespace ravu
