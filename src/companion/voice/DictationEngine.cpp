#include "companion/voice/DictationEngine.h"

namespace ravu {

DictationEngine::DictationEngine(QObject* parent) : QObject(parent) {}

bool DictationEngine::isEngineReady(DictationEngineMode mode) const {
    if (mode == DictationEngineMode::macShortcut) return true;
    return m_loadState.isReady();
}

void DictationEngine::preloadSelectedModel() {
    // This build carries no speech-to-text runtime, so no model can be loaded.
    setLoadState(WhisperLoadState::failed("Speech recognition is not available in this build."));
}

void DictationEngine::setLoadState(WhisperLoadState state) {
    if (state == m_loadState) return;
    m_loadState = std::move(state);
    Q_EMIT loadStateChanged();
}

}  // namespace ravu
