/*
 * Queues each operation on the session to one executor, so the session needs no lock of its own.
 * Arguments are moved into the task because it runs after the call has returned, and a completion,
 * which may be empty, follows its operation in the same task.
 */
#include "companion/voice/polish/LlamaPolishRuntime.h"

namespace ravu {

LlamaPolishRuntime::~LlamaPolishRuntime() {
    // Has to come first: queued tasks hold this object and use the session.
    m_executor.stop();
    m_session.releaseBackend();  // the executor has ended: this thread is now the only one
}

void LlamaPolishRuntime::load(std::string modelPath, LoadFinished finished) {
    m_executor.post([this, modelPath = std::move(modelPath), finished = std::move(finished)] {
        const auto error = m_session.load(modelPath);
        if (finished) finished(error);
    });
}

void LlamaPolishRuntime::unload(Finished finished) {
    m_executor.post([this, finished = std::move(finished)] {
        m_session.unload();
        if (finished) finished();
    });
}

void LlamaPolishRuntime::releaseBackend(Finished finished) {
    m_executor.post([this, finished = std::move(finished)] {
        m_session.releaseBackend();
        if (finished) finished();
    });
}

void LlamaPolishRuntime::polish(std::string rawText, ActiveDictationContext context, PolishFinished finished) {
    m_executor.post([this, rawText = std::move(rawText), context = std::move(context), finished = std::move(finished)] {
        const auto outcome = m_session.polish(rawText, context);
        if (finished) finished(outcome);
    });
}

}  // namespace ravu
