#include "companion/ui/DictationPanel.h"

#include <array>
#include <utility>

#include "companion/ui/TextFormats.h"
#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/polish/LocalLLMPolisher.h"

namespace ravu::ui {
namespace {

struct PolishModelEntry {
    LocalPolishModelOption model;
    const char* value;  // the case's name
    const char* title;
};

constexpr std::array<PolishModelEntry, 2> kPolishModels = {{
    {LocalPolishModelOption::qwen3_4B, "qwen3_4B", "Qwen3 4B (2.3 GB \u00b7 Best)"},
    {LocalPolishModelOption::qwen25_1_5B, "qwen25_1_5B", "Qwen2.5 1.5B (1.0 GB \u00b7 Fast)"},
}};

const char* stateName(LocalPolishState::Kind kind) {
    switch (kind) {
        case LocalPolishState::Kind::downloading:
            return "downloading";
        case LocalPolishState::Kind::ready:
            return "ready";
        case LocalPolishState::Kind::failed:
            return "failed";
        case LocalPolishState::Kind::loading:
            return "loading";
        case LocalPolishState::Kind::notDownloaded:
            break;
    }
    return "notDownloaded";
}

QVariantMap option(const QString& value, const QString& title) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}

}  // namespace

DictationPanel::DictationPanel(DictationEngine& engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_polisher(engine.localLLMPolisher()) {
    if (!m_polisher) return;
    for (const auto signal : {&LocalLLMPolisher::stateChanged, &LocalLLMPolisher::downloadProgressChanged,
                              &LocalLLMPolisher::selectedModelChanged, &LocalLLMPolisher::customDictionaryChanged}) {
        connect(m_polisher, signal, this, &DictationPanel::polisherChanged);
    }
}

QVariantList DictationPanel::whisperModels() const {
    QVariantList models;
    for (const WhisperModelOption model : allCases<WhisperModelOption>()) {
        models.append(option(QString::fromUtf8(modelIdentifier(model)), QString::fromUtf8(displayName(model))));
    }
    return models;
}

QVariantList DictationPanel::polishModels() const {
    QVariantList models;
    for (const auto& entry : kPolishModels) models.append(option(entry.value, QString::fromUtf8(entry.title)));
    return models;
}

QString DictationPanel::polishState() const {
    return QString::fromLatin1(m_polisher ? stateName(m_polisher->state().kind) : stateName({}));
}

double DictationPanel::polishFraction() const { return m_polisher ? m_polisher->state().fraction : 0; }

QString DictationPanel::polishFailure() const {
    if (!m_polisher || m_polisher->state().kind != LocalPolishState::Kind::failed) return {};
    return QString::fromStdString(m_polisher->state().text);
}

QString DictationPanel::polishModel() const {
    if (!m_polisher) return {};
    for (const auto& entry : kPolishModels) {
        if (entry.model == m_polisher->selectedModel()) return QString::fromLatin1(entry.value);
    }
    return {};
}

QString DictationPanel::downloadAmount() const {
    if (!m_polisher) return {};
    const qint64 total = std::max<qint64>(m_polisher->totalDownloadBytes(), expectedBytes(m_polisher->selectedModel()));
    return TextFormats::dataSize(m_polisher->downloadedBytes()) + QStringLiteral(" of ") + TextFormats::dataSize(total);
}

QString DictationPanel::customDictionary() const {
    return m_polisher ? QString::fromStdString(m_polisher->customDictionary()) : QString();
}

void DictationPanel::prewarm() { m_engine.preloadSelectedModel(); }

void DictationPanel::chooseWhisperModel(const QString& identifier) {
    const auto model = modelWithIdentifier(identifier.toStdString());
    if (model && *model != m_engine.selectedModel()) m_engine.setSelectedModel(*model);
}

void DictationPanel::choosePolishModel(const QString& value) {
    if (!m_polisher) return;
    for (const auto& entry : kPolishModels) {
        if (value == QLatin1String(entry.value)) m_polisher->setSelectedModel(entry.model);
    }
}

void DictationPanel::editDictionary(const QString& text) {
    if (m_polisher) m_polisher->setCustomDictionary(text.toStdString());
}

void DictationPanel::downloadPolishModel() {
    if (m_polisher) m_polisher->downloadAndLoadSelectedModel();
}

void DictationPanel::cancelPolishDownload() {
    if (m_polisher) m_polisher->cancelDownload();
}

}  // namespace ravu::ui
