#include "companion/server/SaveReports.h"

#include "platform/Logging.h"

namespace ravu {

QString SaveReports::failureText(Subject subject, const std::error_code& error) {
    QString what;
    switch (subject) {
        case Subject::settings:
            what = QStringLiteral("Settings");
            break;
        case Subject::shortcuts:
            what = QStringLiteral("Shortcuts");
            break;
        case Subject::pairingKey:
            what = QStringLiteral("The pairing key");
            break;
    }
    return what + QStringLiteral(" could not be saved: ") + QString::fromStdString(error.message());
}

void SaveReports::note(Subject subject, const std::filesystem::path& file, const std::error_code& result) {
    const auto failing = m_failing.find(file);
    if (!result) {
        if (failing == m_failing.end()) return;
        const QString text = failing->second.text;
        m_failing.erase(failing);
        qCInfo(lcNetwork, "Saved %s again", file.c_str());
        Q_EMIT recovered(text);
        return;
    }
    const QString text = failureText(subject, result);
    if (failing == m_failing.end() || failing->second.cause != result) {
        qCWarning(lcNetwork, "Could not save %s: %s", file.c_str(), result.message().c_str());
        m_failing[file] = {result, text};
    }
    Q_EMIT failed(text);
}

}  // namespace ravu
