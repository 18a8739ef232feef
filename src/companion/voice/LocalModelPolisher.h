#pragma once

#include <memory>

#include "companion/voice/LocalLLMPolisher.h"
#include "companion/voice/TranscriptPolisher.h"

namespace ravu {

// The local polisher as the dictation engine sees it. Owns the polisher. Main thread.
class LocalModelPolisher final : public TranscriptPolisher {
    Q_OBJECT

public:
    explicit LocalModelPolisher(std::unique_ptr<LocalLLMPolisher> model, QObject* parent = nullptr);

    State state() const override;
    std::string stateLabel() const override { return m_model->state().label(); }
    std::string selectedModelDisplayName() const override;
    std::optional<std::int64_t> lastPolishDurationMs() const override { return m_model->lastPolishDurationMs(); }
    ActiveDictationContext captureContext() const override { return m_model->captureDictationContext(); }
    QCoro::Task<std::optional<std::string>> polish(std::string transcript) override;
    LocalLLMPolisher* localModel() override { return m_model.get(); }

private:
    std::unique_ptr<LocalLLMPolisher> m_model;
};

}  // namespace ravu
