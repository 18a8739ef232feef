#pragma once

#include <QObject>

#include "companion/voice/WhisperLoadState.h"
#include "companion/voice/WhisperModelOption.h"
#include "core/protocol/MacControlSettings.h"

namespace ravu {

// The speech engine: which Whisper model is chosen, how far its loading is, and whether
// dictation in a given mode can run now. Made once by main() before the server, which keeps it
// for the life of the process. Main thread.
class DictationEngine final : public QObject {
    Q_OBJECT
    Q_PROPERTY(ravu::WhisperModelOption selectedModel READ selectedModel NOTIFY selectedModelChanged)
    Q_PROPERTY(ravu::WhisperLoadState loadState READ loadState NOTIFY loadStateChanged)

public:
    explicit DictationEngine(QObject* parent = nullptr);

    WhisperModelOption selectedModel() const { return m_selectedModel; }
    WhisperLoadState loadState() const { return m_loadState; }

    // No side effect. The host's own dictation key needs no engine; both speech engines need the
    // Whisper model loaded (this system has no built-in speech recognizer of its own).
    bool isEngineReady(DictationEngineMode mode) const;

    // Returns at once and never fails visibly; the outcome shows in loadState.
    void preloadSelectedModel();

Q_SIGNALS:
    void selectedModelChanged();
    void loadStateChanged();

private:
    void setLoadState(WhisperLoadState state);

    WhisperModelOption m_selectedModel = WhisperModelOption::largeV3Turbo;
    WhisperLoadState m_loadState;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::WhisperModelOption)
