#include "companion/voice/engine/DictationEngine.h"

#include <utility>

#include "companion/voice/polish/LocalLLMPolisher.h"

namespace ravu {
namespace {

using Availability = platform::SystemLanguageModel::Availability;

std::optional<DictationEngineMode> modeNamed(const QString& name) {
    return enumFromRaw<DictationEngineMode>(name.toStdString());
}

}  // namespace

DictationEngine::DictationEngine(Backends backends, std::unique_ptr<PolishBackend> polisher,
                                 LocalLLMPolisher* localModel, QObject* parent)
    : QObject(parent), m_backends(std::move(backends)), m_localLLM(std::move(polisher)), m_localModel(localModel) {
    connect(m_localLLM.get(), &PolishBackend::stateChanged, this, &DictationEngine::statusLabelsChanged);
    connect(m_backends.modelFiles.get(), &WhisperModelStore::downloadProgress, this,
            &DictationEngine::showDownloadProgress);
}

DictationEngine::~DictationEngine() {
    // A recognition still running would hold up the worker's end, and with it the main thread.
    m_backends.whisper->abortRecognition();
    m_worker.stop();
}

bool DictationEngine::systemSpeechAvailable() const { return m_backends.systemSpeech->isAvailable(); }

bool DictationEngine::systemLanguageModelAvailable() const {
    return m_backends.systemLanguageModel->availability() == Availability::available;
}

bool DictationEngine::isEngineReady(DictationEngineMode mode) const {
    switch (mode) {
        case DictationEngineMode::macShortcut:
            return true;
        case DictationEngineMode::appleNeural:
            if (systemSpeechAvailable()) return true;
            [[fallthrough]];
        case DictationEngineMode::localWhisper:
            return m_loadState.kind == WhisperLoadState::Kind::ready;
    }
    return false;
}

std::string DictationEngine::polishSuffix() const {
    if (m_localLLM->state() == PolishBackend::State::ready) {
        return " + " + m_localLLM->selectedModelDisplayName() + " LLM";
    }
    if (systemLanguageModelAvailable()) return " + System LLM";
    return {};
}

std::string DictationEngine::statusLabel(DictationEngineMode mode) const {
    switch (mode) {
        case DictationEngineMode::appleNeural:
            if (systemSpeechAvailable()) return "System Speech" + polishSuffix() + " Ready";
            return m_loadState.label();
        case DictationEngineMode::localWhisper:
            if (m_loadState.kind == WhisperLoadState::Kind::ready) return m_loadState.label() + polishSuffix();
            return m_loadState.label();
        case DictationEngineMode::macShortcut:
            return "System Dictation Hotkey";
    }
    return {};
}

std::string DictationEngine::smartPolishStatusLabel() const {
    const PolishBackend& polisher = *m_localLLM;
    switch (polisher.state()) {
        case PolishBackend::State::ready:
            if (const auto milliseconds = polisher.lastPolishDurationMs()) {
                return polisher.selectedModelDisplayName() + " Active on CPU ($0 local \u00b7 last " +
                       std::to_string(*milliseconds) + "ms)";
            }
            return polisher.stateLabel();
        case PolishBackend::State::downloading:
        case PolishBackend::State::loading:
            return polisher.stateLabel();
        case PolishBackend::State::failed:
        case PolishBackend::State::notDownloaded:
            if (systemLanguageModelAvailable()) return "System On-Device LLM Active ($0 local)";
            return "Basic cleanup \u2014 download " + polisher.selectedModelDisplayName() + " below ($0 local)";
    }
    return {};
}

bool DictationEngine::canOpenAppleIntelligenceSettings() const {
    if (m_localLLM->state() == PolishBackend::State::ready) return false;
    const Availability availability = m_backends.systemLanguageModel->availability();
    return availability == Availability::appleIntelligenceNotEnabled || availability == Availability::modelNotReady;
}

void DictationEngine::setSelectedModel(WhisperModelOption model) {
    if (model == m_selectedModel) return;
    m_selectedModel = model;
    Q_EMIT selectedModelChanged();
    preloadSelectedModel();
}

void DictationEngine::setLoadState(WhisperLoadState state) {
    if (state == m_loadState) return;
    m_loadState = std::move(state);
    Q_EMIT loadStateChanged();
    Q_EMIT statusLabelsChanged();
}

void DictationEngine::setLastTranscript(std::string text) {
    if (text == m_lastTranscript) return;
    m_lastTranscript = std::move(text);
    Q_EMIT lastTranscriptChanged();
}

QString DictationEngine::selectedModelIdentifier() const {
    const std::string_view identifier = modelIdentifier(m_selectedModel);
    return QString::fromUtf8(identifier.data(), static_cast<qsizetype>(identifier.size()));
}

void DictationEngine::setSelectedModelIdentifier(const QString& identifier) {
    if (const auto model = modelWithIdentifier(identifier.toStdString())) setSelectedModel(*model);
}

QObject* DictationEngine::localLLMObject() { return localLLMPolisher(); }

QString DictationEngine::loadStateLabel() const { return QString::fromStdString(m_loadState.label()); }

QString DictationEngine::lastTranscriptText() const { return QString::fromStdString(m_lastTranscript); }

QString DictationEngine::smartPolishStatusText() const { return QString::fromStdString(smartPolishStatusLabel()); }

QString DictationEngine::statusLabelText(const QString& mode) const {
    const auto parsed = modeNamed(mode);
    return parsed ? QString::fromStdString(statusLabel(*parsed)) : QString();
}

bool DictationEngine::isEngineReadyFor(const QString& mode) const {
    const auto parsed = modeNamed(mode);
    return parsed && isEngineReady(*parsed);
}

}  // namespace ravu
