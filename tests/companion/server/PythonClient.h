#pragma once

// Runs tests/fixtures/protocol/ravu_client.py, a client of the server written apart from it, as
// a process beside the test's event loop, and reads what it prints line by line.

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>

#include "TestClient.h"

namespace ravu::testing {

class PythonClient {
public:
    explicit PythonClient(const QStringList& arguments) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        QStringList{QStringLiteral(RAVU_TEST_FIXTURES "/protocol/ravu_client.py")} + arguments);
    }
    ~PythonClient() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished();
    }
    PythonClient(const PythonClient&) = delete;
    PythonClient& operator=(const PythonClient&) = delete;

    // The next line it printed, without its newline; absent when it ended or went quiet.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        spinUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, timeout);
        if (!m_process.canReadLine()) return std::nullopt;
        return m_process.readLine().trimmed().toStdString();
    }
    // True when it ended by itself with status 0.
    bool endsCleanly(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        spinUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeout);
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

}  // namespace ravu::testing
