#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>

namespace ravu {
class DictationEngine;
class LocalLLMPolisher;
}  // namespace ravu

namespace ravu::ui {

// What the Voice tab shows of the dictation engine and its local polisher beyond their own
// properties: the model choices by value and title, the polisher's state by name with its
// fraction, failure and amounts, and the actions, each a call into its owner. A picker calls
// the choose...() functions only on a user's choice, the dictionary editor editDictionary() only
// on a user's edit, so a model update never writes back. Main thread.
class DictationPanel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QVariantList whisperModels READ whisperModels CONSTANT)
    Q_PROPERTY(QVariantList polishModels READ polishModels CONSTANT)
    Q_PROPERTY(bool hasLocalModel READ hasLocalModel CONSTANT)
    // "notDownloaded", "downloading", "loading", "ready" or "failed".
    Q_PROPERTY(QString polishState READ polishState NOTIFY polisherChanged)
    Q_PROPERTY(double polishFraction READ polishFraction NOTIFY polisherChanged)
    Q_PROPERTY(QString polishFailure READ polishFailure NOTIFY polisherChanged)
    Q_PROPERTY(QString polishModel READ polishModel NOTIFY polisherChanged)
    // "<downloaded> of <total>", the total never below the chosen model's expected size.
    Q_PROPERTY(QString downloadAmount READ downloadAmount NOTIFY polisherChanged)
    Q_PROPERTY(QString customDictionary READ customDictionary NOTIFY polisherChanged)

public:
    explicit DictationPanel(DictationEngine& engine, QObject* parent = nullptr);

    QVariantList whisperModels() const;
    QVariantList polishModels() const;
    bool hasLocalModel() const { return m_polisher != nullptr; }
    QString polishState() const;
    double polishFraction() const;
    QString polishFailure() const;
    QString polishModel() const;
    QString downloadAmount() const;
    QString customDictionary() const;

    // Loads the chosen Whisper model (the "Prewarm" and "Load" buttons).
    Q_INVOKABLE void prewarm();
    // Records another Whisper model by its identifier; choosing the current one changes nothing.
    Q_INVOKABLE void chooseWhisperModel(const QString& identifier);
    // A polish model by its value from polishModels.
    Q_INVOKABLE void choosePolishModel(const QString& value);
    Q_INVOKABLE void editDictionary(const QString& text);
    Q_INVOKABLE void downloadPolishModel();
    Q_INVOKABLE void cancelPolishDownload();

Q_SIGNALS:
    void polisherChanged();

private:
    DictationEngine& m_engine;
    LocalLLMPolisher* m_polisher;
};

}  // namespace ravu::ui
