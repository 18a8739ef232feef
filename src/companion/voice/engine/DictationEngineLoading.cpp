// The Whisper model's life in the engine: preloads, their outcome, and the wait of a
// transcription for a usable pipeline.

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <cerrno>
#include <utility>

#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/engine/DictationError.h"
#include "companion/voice/engine/QueueFuture.h"
#include "platform/Logging.h"

namespace ravu {

// One load started by preloadSelectedModel. Waiters await `finished`; a load that a newer one
// replaced is cancelled: it may run to its end, but its pipeline is dropped.
struct DictationEngine::LoadTask {
    enum class Outcome { running, succeeded, failed, cancelled };

    explicit LoadTask(WhisperModelOption model) : option(model) { promise.start(); }

    void finish(Outcome result) {
        outcome = result;
        promise.finish();
    }

    WhisperModelOption option;
    QPromise<void> promise;  // an engine gone before the end leaves it cancelled, which also wakes waiters
    QFuture<void> finished = promise.future();
    bool cancelRequested = false;
    Outcome outcome = Outcome::running;
    platform::PlatformError error;
};

void DictationEngine::preloadSelectedModel() {
    const std::string id(modelIdentifier(m_selectedModel));
    if (m_loadedModelName == id && m_whisperPipe) {
        setLoadState(WhisperLoadState::ready(id));
        return;
    }
    if (m_loadingTask) m_loadingTask->cancelRequested = true;
    setLoadState(WhisperLoadState::loading(id));
    m_loadingTask = std::make_shared<LoadTask>(m_selectedModel);
    runLoad(m_loadingTask, m_selectedModel);
}

QCoro::Task<> DictationEngine::runLoad(std::shared_ptr<LoadTask> task, WhisperModelOption option) {
    QPointer<DictationEngine> self(this);
    auto file = co_await m_backends.modelFiles->ensureFile(option);
    if (!self) co_return;
    if (!file) {
        finishLoad(*task, option, file.error());
        co_return;
    }
    // A file that failed for want of memory, say, would fail the same way again.
    if (auto failure = m_backends.modelFiles->failedLoad(option)) {
        finishLoad(*task, option, std::move(*failure));
        co_return;
    }
    WhisperPipelineLoader* loader = m_backends.whisper.get();
    // Jobs for the worker are made before their co_await: GCC 12 destroys lambda captures inside
    // a co_await expression twice.
    const auto loading = runOnQueue(m_worker, [loader, path = file.value()] { return loader->load(path); });
    PipelineResult loaded = co_await loading;
    if (!self) co_return;
    if (!loaded) {
        // A file that is no usable model goes, so that the next load fetches it anew; any other
        // failure keeps the file and is not tried again while the file stays as it is.
        if (loaded.error().code == EINVAL) {
            m_backends.modelFiles->discard(option);
        } else {
            m_backends.modelFiles->rememberFailedLoad(option, loaded.error());
        }
    }
    finishLoad(*task, option, std::move(loaded));
}

void DictationEngine::finishLoad(LoadTask& task, WhisperModelOption option, PipelineResult loaded) {
    const std::string id(modelIdentifier(option));
    if (task.cancelRequested) {
        task.finish(LoadTask::Outcome::cancelled);
        return;
    }
    if (!loaded) {
        qCCritical(lcDictation, "Whisper load failed: %s", loaded.error().description.c_str());
        task.error = loaded.error();
        setLoadState(WhisperLoadState::failed(loaded.error().description));
        task.finish(LoadTask::Outcome::failed);
        return;
    }
    m_whisperPipe = loaded.value();
    m_loadedModelName = id;
    setLoadState(WhisperLoadState::ready(id));
    qCInfo(lcDictation, "Whisper pipeline ready: %s", id.c_str());
    task.finish(LoadTask::Outcome::succeeded);
}

void DictationEngine::showDownloadProgress(WhisperModelOption option, int percent) {
    const std::string id(modelIdentifier(option));
    if (m_loadState.kind == WhisperLoadState::Kind::loading && m_loadState.text == id) {
        setLoadState(WhisperLoadState::loading(id, percent));
    }
}

QCoro::Task<DictationEngine::PipelineResult> DictationEngine::ensureWhisperReady() {
    // Results are returned as fresh values: QCoro moves from any other lvalue a coroutine returns.
    QPointer<DictationEngine> self(this);
    if (m_whisperPipe && m_loadedModelName == modelIdentifier(m_selectedModel)) co_return PipelineResult(m_whisperPipe);
    // A failed load is not final: without a load under way, the next transcription tries again.
    const bool lastLoadFailed = m_loadingTask && m_loadingTask->outcome == LoadTask::Outcome::failed &&
                                m_loadState.kind == WhisperLoadState::Kind::failed;
    if (!m_loadingTask || lastLoadFailed) preloadSelectedModel();
    for (;;) {
        const std::shared_ptr<LoadTask> task = m_loadingTask;
        // A download may take many minutes: the utterance is told so at once, and the download
        // goes on for the next one.
        if (task->outcome == LoadTask::Outcome::running) {
            if (const auto percent = m_backends.modelFiles->downloadPercent(task->option)) {
                co_return dictationFailure(DictationError::modelDownloading, *percent);
            }
        }
        co_await task->finished;
        if (!self) co_return dictationFailure(DictationError::modelUnavailable);
        if (task->outcome == LoadTask::Outcome::failed) co_return PipelineResult(task->error);
        // A load replaced while it ran hands over to its replacement: the utterance waits for
        // the model the user chose last instead of failing.
        if (task->outcome != LoadTask::Outcome::cancelled || task == m_loadingTask) break;
    }
    if (m_whisperPipe) co_return PipelineResult(m_whisperPipe);
    co_return dictationFailure(DictationError::modelUnavailable);
}

}  // namespace ravu
