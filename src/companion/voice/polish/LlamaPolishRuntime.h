#pragma once

#include <functional>
#include <optional>
#include <string>

#include "companion/voice/polish/LlamaPolishSession.h"
#include "core/support/SerialQueue.h"

namespace ravu {

// The local polish model behind one executor thread: every llama.cpp call of the runtime runs
// there, one operation at a time in the order asked, and each completion is called on that
// thread. Destruction finishes the operations already asked for, then frees the model.
class LlamaPolishRuntime {
public:
    using LoadFinished = std::function<void(const std::optional<LlamaRuntimeError>&)>;
    using PolishFinished = std::function<void(const LlamaPolishOutcome&)>;
    using Finished = std::function<void()>;

    explicit LlamaPolishRuntime(int threadCount = LlamaPolishSession::defaultThreadCount()) : m_session(threadCount) {}
    ~LlamaPolishRuntime();

    LlamaPolishRuntime(const LlamaPolishRuntime&) = delete;
    LlamaPolishRuntime& operator=(const LlamaPolishRuntime&) = delete;

    void load(std::string modelPath, LoadFinished finished);
    void unload(Finished finished);
    void releaseBackend(Finished finished);
    void polish(std::string rawText, ActiveDictationContext context, PolishFinished finished);

private:
    LlamaPolishSession m_session;           // executor thread only
    SerialQueue m_executor{"llm-runtime"};  // last: its thread stops before the session goes
};

}  // namespace ravu
