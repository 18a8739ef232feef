#pragma once

// The system language model as a test scripts it: its availability and its answer; it records
// what it was asked.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/languagemodel/SystemLanguageModel.h"

namespace ravu::testing {

// Called on the dictation engine's worker thread, so the script is guarded.
struct LanguageModelScript {
    std::mutex mutex;
    platform::SystemLanguageModel::Availability availability = platform::SystemLanguageModel::Availability::available;
    platform::Result<std::string> answer = std::string("System polished.");
    std::vector<std::string> instructions;
    std::vector<std::string> prompts;
};

class ScriptedSystemLanguageModel final : public platform::SystemLanguageModel {
public:
    explicit ScriptedSystemLanguageModel(std::shared_ptr<LanguageModelScript> script) : m_script(std::move(script)) {}

    Availability availability() const override { return m_script->availability; }
    platform::Result<std::string> respond(const std::string& instructions, const std::string& prompt) override {
        std::lock_guard lock(m_script->mutex);
        m_script->instructions.push_back(instructions);
        m_script->prompts.push_back(prompt);
        return m_script->answer;
    }

private:
    std::shared_ptr<LanguageModelScript> m_script;
};

}  // namespace ravu::testing
