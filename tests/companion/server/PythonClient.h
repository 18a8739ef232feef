#pragma once

// Runs tests/fixtures/protocol/ravu_client.py, a client of the server written apart from it, as
// a process beside the test's event loop, and reads what it prints line by line. It is spawned
// directly rather than through QProcess, whose fork ThreadSanitizer cannot follow: the child it
// starts in the parent's memory turns the parent thread's tracking off, so later reports are false.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing/companion/server/TestClient.h"

namespace ravu::testing {

class PythonClient {
public:
    explicit PythonClient(const QStringList& arguments) {
        std::vector<std::string> words{"python3", RAVU_TEST_FIXTURES "/protocol/ravu_client.py"};
        for (const auto& argument : arguments) words.push_back(argument.toStdString());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int output[2];
        if (::pipe2(output, O_CLOEXEC | O_NONBLOCK) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);  // its errors stay the test's
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        m_output = output[0];
    }
    ~PythonClient() {
        if (m_output >= 0) ::close(m_output);
        if (m_pid <= 0 || ended()) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
    PythonClient(const PythonClient&) = delete;
    PythonClient& operator=(const PythonClient&) = delete;

    // The next line it printed, without its newline; absent when it ended or went quiet.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        spinUntil([&] { return readAvailable() || m_eof; }, timeout);
        const auto end = m_buffer.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    // True when it ended by itself with status 0.
    bool endsCleanly(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        spinUntil([&] { return ended(); }, timeout);
        return ended() && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }

private:
    // Takes what it printed so far; true once a whole line waits.
    bool readAvailable() {
        char chunk[4096];
        while (m_output >= 0 && !m_eof) {
            const ssize_t got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0) {
                m_eof = got == 0;  // else nothing more for now
                break;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return m_buffer.find('\n') != std::string::npos;
    }
    bool ended() {
        if (m_pid <= 0) return true;
        if (!m_reaped && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_reaped = true;
        return m_reaped;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    int m_status = 0;
    bool m_reaped = false;
    bool m_eof = false;
    std::string m_buffer;
};

}  // namespace ravu::testing
