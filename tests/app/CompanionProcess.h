#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <csignal>
#include <functional>

#include "testing/TemporaryFolder.h"

namespace ravu::testing {

// Waits for `done` without an event loop, looking again every few milliseconds.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// A home of its own for launches of the real program: every folder it reads or writes, and the
// runtime folder where one instance finds another, lie in a temporary folder.
class CompanionHome {
public:
    CompanionHome() {
        for (const char* name : {"home", "config", "data", "cache", "runtime"}) {
            std::filesystem::create_directories(m_folder / name);
        }
        ::chmod((m_folder / "runtime").c_str(), 0700);
    }

    const std::filesystem::path& path() const { return m_folder.path(); }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return m_folder / child; }

    // `display` empty: none at all.
    QProcessEnvironment environment(const std::string& display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char* name, const std::filesystem::path& value) {
            environment.insert(QString::fromUtf8(name), QString::fromStdString(value.string()));
        };
        set("HOME", m_folder / "home");
        set("XDG_CONFIG_HOME", m_folder / "config");
        set("XDG_DATA_HOME", m_folder / "data");
        set("XDG_CACHE_HOME", m_folder / "cache");
        set("XDG_RUNTIME_DIR", m_folder / "runtime");
        // No desktop services: the tray host, if any, is the test's. Buses that lead nowhere, not
        // none: without an address the bus library would start a session bus of its own, which
        // starts the machine's services on demand (the accessibility bus, the document portal
        // with its file system in the runtime folder); the system bus would reach the machine's
        // logind and avahi-daemon.
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_folder / "no-session-bus").string());
        set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (m_folder / "no-system-bus").string());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display.empty()) {
            environment.remove(QStringLiteral("DISPLAY"));
        } else {
            environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        }
        // Qt Quick's default GL path runs Mesa's software driver here, which Mesa unloads before
        // the sanitizer's leak check, leaving allocations it cannot name. These launches are about
        // the program's behaviour, not its drawing (the picture check covers that), so they draw
        // without GL. Qt's xcb start-up needs the library suppression of the sanitizer build.
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") +
                                                               QStringLiteral("suppressions=") +
                                                               QStringLiteral(RAVU_TEST_FIXTURES "/../asan.supp"));
        return environment;
    }

    void writePreferences(const std::string& json) const {
        std::filesystem::create_directories(m_folder / "config" / "Ravu");
        std::FILE* file = std::fopen((m_folder / "config" / "Ravu" / "defaults.json").c_str(), "w");
        std::fputs(json.c_str(), file);
        std::fclose(file);
    }

private:
    TemporaryFolder m_folder;
};

// One run of ravu-companion; ended with SIGKILL if the test leaves it running. It runs in a
// network namespace of its own, where its fixed ports are free whatever else runs on this machine
// (another launch of this test, a companion of the user's); unshare replaces itself with it, so
// the process is the companion's. The X display's socket file reaches across namespaces.
class CompanionProcess {
public:
    CompanionProcess(const CompanionHome& home, const std::string& display, const QStringList& arguments = {},
                     const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QProcessEnvironment environment = home.environment(display);
        if (adjust) adjust(environment);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QStringList unshare = {QStringLiteral("--net")};
        if (::geteuid() != 0) unshare.prepend(QStringLiteral("--map-current-user"));
        m_process.start(
            QStringLiteral("unshare"),
            unshare + QStringList{QStringLiteral("--"), QStringLiteral(RAVU_COMPANION_EXECUTABLE)} + arguments);
        m_process.waitForStarted();
    }
    ~CompanionProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    void terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }
    // True when it ended by itself, with `status`, within `timeout`.
    bool exitsWith(int status, std::chrono::milliseconds timeout) {
        if (!m_process.waitForFinished(static_cast<int>(timeout.count()))) return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == status;
    }

private:
    QProcess m_process;
};

}  // namespace ravu::testing
