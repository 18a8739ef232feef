/*
 * Caches three values read from the server's settings and its dictation engine so that views can
 * bind to them. Each connected source signal runs the same refresh(), which reads all three again
 * and announces only those that differ. The server is held by reference and must outlive this
 * object.
 */
#include "companion/ui/SpeechEngineStatus.h"

#include "companion/server/RavuServer.h"
#include "companion/voice/engine/DictationEngine.h"

namespace ravu::ui {

SpeechEngineStatus::SpeechEngineStatus(RavuServer& server, QObject* parent) : QObject(parent), m_server(server) {
    DictationEngine& engine = server.dictation();
    connect(&server, &RavuServer::settingsChanged, this, &SpeechEngineStatus::refresh);
    connect(&engine, &DictationEngine::loadStateChanged, this, &SpeechEngineStatus::refresh);
    connect(&engine, &DictationEngine::statusLabelsChanged, this, &SpeechEngineStatus::refresh);
    refresh();
}

void SpeechEngineStatus::refresh() {
    const DictationEngineMode mode = m_server.settings().dictationMode;
    const DictationEngine& engine = m_server.dictation();
    const QString name = QString::fromUtf8(rawValue(mode));
    const QString label = QString::fromStdString(engine.statusLabel(mode));
    const bool ready = engine.isEngineReady(mode);
    // Each field is stored before its signal, so slots read the new value; during modeChanged()
    // the label and readiness may still be the old ones.
    if (name != m_mode) {
        m_mode = name;
        Q_EMIT modeChanged();
    }
    if (label != m_statusLabel) {
        m_statusLabel = label;
        Q_EMIT statusLabelChanged();
    }
    if (ready != m_ready) {
        m_ready = ready;
        Q_EMIT readyChanged();
    }
}

}  // namespace ravu::ui
