#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <map>
#include <system_error>

namespace ravu {

// What the log and the status line say about the server's saves. A failed save is logged once
// per cause (its file and the system's error) and told through failed() every time, so the status
// line shows it; the first success after a failure is logged and told through recovered().
//
// Thread: the main thread.
class SaveReports final : public QObject {
    Q_OBJECT

public:
    enum class Subject { settings, shortcuts, pairingKey };

    // "Settings could not be saved: No space left on device".
    static QString failureText(Subject subject, const std::error_code& error);

    using QObject::QObject;

    void note(Subject subject, const std::filesystem::path& file, const std::error_code& result);

Q_SIGNALS:
    void failed(const QString& text);
    // The file saves again; `failureText` was what its last failure said.
    void recovered(const QString& failureText);

private:
    struct Failure {
        std::error_code cause;
        QString text;
    };
    std::map<std::filesystem::path, Failure> m_failing;
};

}  // namespace ravu
