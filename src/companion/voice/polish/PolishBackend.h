#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "companion/voice/polish/ActiveDictationContext.h"

namespace ravu {

// What the dictation engine reads and asks of the local language-model polisher: the polisher
// itself in the running companion (LocalLLMPolishBackend), a scripted one in tests. Main thread.
class PolishBackend : public QObject {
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

Q_SIGNALS:
    void stateChanged();
};

}  // namespace ravu
