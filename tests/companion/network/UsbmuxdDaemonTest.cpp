// Against the system's own usbmuxd, started here in the foreground on its default socket (this
// version has no option for another path) and stopped by its process ID. One test only: ctest
// runs tests in parallel, and only one daemon can hold the socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "companion/network/USBMuxBridge.h"
#include "testing/LogCapture.h"
#include "testing/TemporaryFolder.h"
#include "testing/companion/network/ChannelTestSupport.h"

extern char** environ;

namespace ravu::test {
namespace {

constexpr const char* kDaemon = "/usr/sbin/usbmuxd";
constexpr const char* kPidFile = "/var/run/usbmuxd.pid";

bool daemonAnswers() {
    const auto fd = USBMuxProtocol::openUnixSocket(USBMuxProtocol::kDefaultSocketPath, 1000ms);
    if (fd) ::close(*fd);
    return fd.has_value();
}

class UsbmuxdDaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "usbmuxd must be started as root; this test runs as another user";
        if (!std::filesystem::exists(kDaemon)) GTEST_SKIP() << kDaemon << " is missing (scripts/install-deps)";
        if (daemonAnswers()) GTEST_SKIP() << "another usbmuxd already serves " << USBMuxProtocol::kDefaultSocketPath;
        m_leftSocket = std::filesystem::exists(USBMuxProtocol::kDefaultSocketPath);
        m_leftPidFile = std::filesystem::exists(kPidFile);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (m_folder / "usbmuxd.log").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        char name[] = "usbmuxd";
        char foreground[] = "--foreground";
        char* argv[] = {name, foreground, nullptr};
        const int spawned = posix_spawn(&m_pid, kDaemon, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0) << "posix_spawn: " << std::strerror(spawned);

        const bool up = waitUntil([&] { return exited() || daemonAnswers(); }, 10000ms);
        if (exited() || !up) {
            std::ifstream output(log);
            std::stringstream text;
            text << output.rdbuf();
            GTEST_SKIP() << "usbmuxd could not start here: " << text.str();
        }
    }

    void TearDown() override {
        if (m_pid > 0 && !exited()) {
            ::kill(m_pid, SIGTERM);
            if (!waitUntil([&] { return exited(); }, 5000ms)) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
        }
        // Leave the run folder as it was: the daemon leaves its socket and pid file behind.
        if (m_pid > 0 && !m_leftSocket) std::filesystem::remove(USBMuxProtocol::kDefaultSocketPath);
        if (m_pid > 0 && !m_leftPidFile) std::filesystem::remove(kPidFile);
    }

    bool exited() {
        if (m_reaped) return true;
        int status = 0;
        m_reaped = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
        return m_reaped;
    }

    ravu::testing::TemporaryFolder m_folder;
    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_leftSocket = false;
    bool m_leftPidFile = false;
};

TEST_F(UsbmuxdDaemonTest, ListenIsAnsweredWithResultZeroAndNoDevices) {
    const auto fd = USBMuxProtocol::openUnixSocket(USBMuxProtocol::kDefaultSocketPath, 5000ms);
    ASSERT_TRUE(fd.has_value());
    const auto request = USBMuxProtocol::encodePlistPacket(USBMuxProtocol::listenRequest(), 1);
    ASSERT_TRUE(request && USBMuxProtocol::writeAll(*fd, *request));
    const auto reply = USBMuxProtocol::readPlistPacket(*fd);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->string("MessageType"), "Result");
    EXPECT_EQ(reply->integer("Number"), 0);
    EXPECT_TRUE(USBMuxProtocol::isSuccessReply(*reply));

    // With no device attached the daemon reports none: nothing follows the reply.
    USBMuxProtocol::setReceiveTimeout(*fd, 500ms);
    EXPECT_FALSE(USBMuxProtocol::readPlistPacket(*fd).has_value());
    pollfd hangUp{*fd, POLLIN, 0};
    EXPECT_EQ(::poll(&hangUp, 1, 0), 0) << "the daemon closed the connection instead";
    ::close(*fd);

    // The bridge gets as far with its defaults.
    LogCapture log("com.ravu.companion.USB");
    auto counts = std::make_shared<Mailbox<std::int64_t>>();
    USBMuxBridge bridge(47822);
    bridge.setOnAttachedCountChanged([counts](std::int64_t count) { counts->push(count); });
    bridge.start();
    EXPECT_TRUE(waitUntil([&] { return log.contains("USB monitor active on /var/run/usbmuxd (port 47822)"); }));
    EXPECT_EQ(counts->size(), 0u) << "no device is attached";
}

}  // namespace
}  // namespace ravu::test
