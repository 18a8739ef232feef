#pragma once

// An Xvfb of the test process's own, for tests whose X state (the clipboard's owner, the window
// manager's place) must not be shared with tests running in parallel on the runner's display.
// Xvfb picks a free display number itself and reports it through a pipe.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ravu::testing {

class PrivateXServer {
public:
    // Starts the server with the usual extensions, and `extraArguments` after them (for example
    // "-extension", "XTEST" to take one away).
    explicit PrivateXServer(const std::vector<std::string>& extraArguments = {}) {
        int report[2];
        if (::pipe(report) != 0) return;
        ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
        const std::string reportFd = std::to_string(report[1]);
        std::vector<std::string> arguments = {"Xvfb",       "-displayfd",   reportFd,     "-screen",
                                              "0",          "1920x1080x24", "-nolisten",  "tcp",
                                              "+extension", "XTEST",        "+extension", "MIT-SHM"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server must neither hold the test's output nor outlive the test: if the test
            // dies before stopping it, the runner would wait for that output to close and report a
            // timeout instead of the crash, and the server would be left running.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() == parent) ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        const bool spawned = m_pid > 0;
        ::close(report[1]);
        if (spawned) readDisplayNumber(report[0]);
        ::close(report[0]);
    }
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return !m_display.empty(); }
    // The display name, such as ":5"; empty when the server did not come up.
    const std::string& name() const { return m_display; }
    // A frozen server answers no request (its clients wait) until it is thawed.
    void setFrozen(bool frozen) const {
        if (m_pid > 0) ::kill(m_pid, frozen ? SIGSTOP : SIGCONT);
    }

    // Ends the server, as a crash or a logout would for its clients, and waits until it is gone.
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::kill(m_pid, SIGCONT);  // a frozen server ends only once it runs again
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // Points DISPLAY at this server, for the code that reads it.
    void exportDisplay() const { ::setenv("DISPLAY", m_display.c_str(), 1); }

private:
    void readDisplayNumber(int fd) {
        std::string number;
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 20000) <= 0) return;
            char c = 0;
            if (::read(fd, &c, 1) != 1) return;
            if (c == '\n') break;
            number += c;
        }
        if (number.empty()) return;
        m_display = ":" + number;
    }

    pid_t m_pid = -1;
    std::string m_display;
};

// Runs a whole test program on a private Xvfb that DISPLAY points at; 1 when it does not start.
template <class Run>
int runOnPrivateDisplay(Run run) {
    const PrivateXServer server;
    if (!server.started()) {
        std::fprintf(stderr, "could not start a private Xvfb\n");
        return 1;
    }
    server.exportDisplay();
    return run();
}

}  // namespace ravu::testing
