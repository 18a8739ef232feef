#pragma once

// The system speech analyzer as a test scripts it: available or not, its installed locales and
// its answer; it records the audio file it was handed as it found it.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/support/AtomicFile.h"
#include "platform/speech/SystemSpeechAnalyzer.h"

namespace ravu::testing {

// Called on the dictation engine's worker thread, so the script is guarded.
struct SpeechAnalyzerScript {
    std::mutex mutex;
    bool available = true;
    std::vector<std::string> installedLocales = {"en_US"};
    platform::Result<std::vector<std::string>> answer = std::vector<std::string>{"system words"};
    // What the analyzer saw of its file while it ran.
    std::vector<std::filesystem::path> files;
    std::vector<mode_t> fileModes;
    std::vector<std::string> fileContents;
    std::vector<std::string> locales;
};

class ScriptedSystemSpeechAnalyzer final : public platform::SystemSpeechAnalyzer {
public:
    explicit ScriptedSystemSpeechAnalyzer(std::shared_ptr<SpeechAnalyzerScript> script) : m_script(std::move(script)) {}

    bool isAvailable() const override { return m_script->available; }
    std::vector<std::string> installedLocales() override {
        std::lock_guard lock(m_script->mutex);
        return m_script->installedLocales;
    }
    platform::Result<std::vector<std::string>> transcribeFile(const std::filesystem::path& wavFile,
                                                              const std::string& locale) override {
        std::lock_guard lock(m_script->mutex);
        struct stat status {};
        m_script->fileModes.push_back(::stat(wavFile.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0);
        m_script->files.push_back(wavFile);
        m_script->fileContents.push_back(readWholeFile(wavFile).value_or(""));
        m_script->locales.push_back(locale);
        return m_script->answer;
    }

private:
    std::shared_ptr<SpeechAnalyzerScript> m_script;
};

}  // namespace ravu::testing
