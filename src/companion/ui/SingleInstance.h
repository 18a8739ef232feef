#pragma once

#include <QLocalServer>
#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

namespace ravu::ui {

// Keeps the companion to one running instance per user. The first instance holds a lock file and
// listens on a local socket beside it; a later launch finds the lock taken, sends the one command
// "reopen" and exits, so the ports and files stay with the first. The socket takes connections
// only from this user (file mode and the peer's credentials) and understands only that command.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kReopenCommand = "reopen\n";

    struct AlreadyRunning {};  // the other instance was told to reopen
    struct Unavailable {       // neither: no private folder, or the socket could not be used
        QString reason;
    };
    using Claim = std::variant<std::unique_ptr<SingleInstance>, AlreadyRunning, Unavailable>;

    // "<runtime dir>/com.ravu.companion.instance" when the session's runtime folder is private,
    // else the same name in "<cache home>/Ravu" made private; absent when neither can be had.
    static std::optional<std::filesystem::path> defaultSocketPath();
    static Claim claim(const std::filesystem::path& socketPath);

    ~SingleInstance() override;

Q_SIGNALS:
    void reopenRequested();

private:
    SingleInstance(int lockDescriptor, std::filesystem::path socketPath);
    bool listen(QString* error);
    void acceptPending();

    int m_lockDescriptor;
    std::filesystem::path m_socketPath;
    QLocalServer m_server;
};

}  // namespace ravu::ui
