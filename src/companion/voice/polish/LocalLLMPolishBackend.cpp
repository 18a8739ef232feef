/*
 * Adapts the polisher's callback interface to the coroutine interface of PolishBackend. State and
 * model name are read from the polisher at each call, so no second copy can go stale, and its
 * state signal is passed on unchanged. A transcript goes to the polisher with a callback that
 * fills a shared record, and the coroutine resumes from that record.
 */
#include "companion/voice/polish/LocalLLMPolishBackend.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QPromise>
#include <utility>

namespace ravu {

LocalLLMPolishBackend::LocalLLMPolishBackend(std::unique_ptr<LocalLLMPolisher> model, QObject* parent)
    : PolishBackend(parent), m_model(std::move(model)) {
    connect(m_model.get(), &LocalLLMPolisher::stateChanged, this, &PolishBackend::stateChanged);
}

// Lists each kind without a default, so the compiler can warn when a new kind is added; the return
// after the switch covers a value outside the enumeration.
PolishBackend::State LocalLLMPolishBackend::state() const {
    switch (m_model->state().kind) {
        case LocalPolishState::Kind::downloading:
            return State::downloading;
        case LocalPolishState::Kind::ready:
            return State::ready;
        case LocalPolishState::Kind::failed:
            return State::failed;
        case LocalPolishState::Kind::notDownloaded:
            return State::notDownloaded;
        case LocalPolishState::Kind::loading:
            return State::loading;
    }
    return State::notDownloaded;
}

std::string LocalLLMPolishBackend::selectedModelDisplayName() const {
    return std::string(displayName(m_model->selectedModel()));
}

QCoro::Task<std::optional<std::string>> LocalLLMPolishBackend::polish(std::string transcript) {
    // The answer waits beside a plain completion, which also ends the wait (with no answer) when
    // the polisher goes before it answers.
    struct Pending {
        QPromise<void> done;
        std::optional<std::string> answer;
    };
    const auto pending = std::make_shared<Pending>();
    pending->done.start();
    const QFuture<void> answered = pending->done.future();
    // When the model is not ready, this callback runs before the call returns; the future is then
    // already finished and the await below goes straight on.
    m_model->polish(std::move(transcript), std::nullopt, [pending](const std::optional<std::string>& answer) {
        // Stored before finish(), because finishing may resume the coroutine, which reads the
        // answer at once.
        pending->answer = answer;
        pending->done.finish();
    });
    co_await answered;
    co_return std::move(pending->answer);
}

}  // namespace ravu
