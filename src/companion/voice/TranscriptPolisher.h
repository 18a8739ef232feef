#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "companion/voice/ActiveDictationContext.h"

namespace ravu {

class LocalLLMPolisher;

// What the dictation engine reads and asks of the local language-model polisher: the polisher
// itself in the running companion (LocalModelPolisher), a scripted one in tests. Main thread.
class TranscriptPolisher : public QObject {
    Q_OBJECT

public:
    enum class State { downloading, ready, failed, notDownloaded, loading };

    using QObject::QObject;

    virtual State state() const = 0;
    virtual std::string stateLabel() const = 0;
    // The short name of the chosen polish model ("Qwen2.5 1.5B").
    virtual std::string selectedModelDisplayName() const = 0;
    virtual std::optional<std::int64_t> lastPolishDurationMs() const = 0;
    // The front application and the personal dictionary as stored, for a dictation now.
    virtual ActiveDictationContext captureContext() const = 0;

    // The polished transcript; absent unless the state is ready and the model answers.
    virtual QCoro::Task<std::optional<std::string>> polish(std::string transcript) = 0;

    // The polisher the interface binds to; none for a scripted one.
    virtual LocalLLMPolisher* localModel() { return nullptr; }

Q_SIGNALS:
    void stateChanged();
};

}  // namespace ravu
