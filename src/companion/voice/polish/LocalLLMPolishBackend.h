/*
 * Presents the on-device polisher through the PolishBackend interface, with small getters that
 * forward to it and a coroutine that wraps its callback.
 */
#pragma once

#include <memory>

#include "companion/voice/polish/LocalLLMPolisher.h"
#include "companion/voice/polish/PolishBackend.h"

namespace ravu {

// The local polisher as the dictation engine sees it. Owns the polisher. Main thread.
class LocalLLMPolishBackend final : public PolishBackend {
    Q_OBJECT

public:
    explicit LocalLLMPolishBackend(std::unique_ptr<LocalLLMPolisher> model, QObject* parent = nullptr);

    State state() const override;
    std::string stateLabel() const override { return m_model->state().label(); }
    std::string selectedModelDisplayName() const override;
    std::optional<std::int64_t> lastPolishDurationMs() const override { return m_model->lastPolishDurationMs(); }
    ActiveDictationContext captureContext() const override { return m_model->captureDictationContext(); }
    QCoro::Task<std::optional<std::string>> polish(std::string transcript) override;

private:
    // Set once in the constructor and dereferenced without a check by the getters, so a null
    // polisher must not be passed in.
    std::unique_ptr<LocalLLMPolisher> m_model;
};

}  // namespace ravu
