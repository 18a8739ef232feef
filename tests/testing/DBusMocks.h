#pragma once

// A D-Bus daemon of the test's own, and python3-dbusmock services on it, so that D-Bus backends
// are tested against a real bus without touching the machine's. Both end with the test (and with
// the test process, should it die first).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ravu::testing {

// A child process that gets SIGTERM when the owner goes, or when the test process dies.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> arguments, const std::vector<std::string>& environment, int keepFd = -1) {
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid != 0) return;
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (const auto& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        if (::getppid() == parent) ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ~ChildProcess() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool spawned() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// dbus-daemon with a configuration of the tests' own, which lets its one user do anything and
// activates no service (a call to a name nobody owns fails instead of starting the machine's
// portal or accessibility bus); it stands in for the system bus too.
class PrivateBus {
public:
    PrivateBus() {
        int report[2];
        if (::pipe(report) != 0) return;
        ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
        m_daemon = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--config-file=" RAVU_TEST_FIXTURES "/dbus/private-bus.conf",
                                     "--nofork", "--print-address=" + std::to_string(report[1])},
            std::vector<std::string>{}, report[1]);
        ::close(report[1]);
        m_address = readLine(report[0]);
        ::close(report[0]);
        static std::atomic<int> connections{0};
        m_connectionName = QStringLiteral("ravu-test-bus-%1").arg(++connections);
        if (!m_address.empty()) {
            m_connection.emplace(QDBusConnection::connectToBus(QString::fromStdString(m_address), m_connectionName));
        }
    }
    ~PrivateBus() {
        m_connection.reset();
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    bool started() const { return m_connection && m_connection->isConnected(); }
    const std::string& address() const { return m_address; }
    // The test's own connection to this bus.
    QDBusConnection connection() const { return *m_connection; }

    // Waits until a service owns `name` on this bus.
    bool waitForName(const QString& name) const {
        const QDeadlineTimer deadline(20000);  // Python starts slowly on a loaded machine
        while (!deadline.hasExpired()) {
            if (m_connection->interface()->isServiceRegistered(name)) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return false;
    }

private:
    static std::string readLine(int fd) {
        std::string line;
        pollfd readable{fd, POLLIN, 0};
        char c = 0;
        while (::poll(&readable, 1, 10000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    std::unique_ptr<ChildProcess> m_daemon;
    std::string m_address;
    QString m_connectionName;
    std::optional<QDBusConnection> m_connection;
};

// One python3-dbusmock service from a template (a name of dbusmock's own, or a file's path).
class DBusMockService {
public:
    enum class Role { system, session };

    DBusMockService(const PrivateBus& bus, Role role, const std::string& templateName, const QString& busName)
        : m_process(
              {"/usr/bin/python3", "-m", "dbusmock", role == Role::system ? "--system" : "--session", "--template",
               templateName},
              {(role == Role::system ? "DBUS_SYSTEM_BUS_ADDRESS=" : "DBUS_SESSION_BUS_ADDRESS=") + bus.address()}),
          m_ready(m_process.spawned() && bus.waitForName(busName)) {}

    bool ready() const { return m_ready; }

private:
    ChildProcess m_process;
    bool m_ready;
};

}  // namespace ravu::testing
