/*
 * Checks how programs share one instance through a Unix socket at a given path. The first claim
 * returns an object that owns the instance; a later claim gets AlreadyRunning and makes the first
 * emit reopenRequested. Raw socket clients then stand for a crashed instance, for programs sending
 * other text and for another user. Signals are awaited by turning the event loop, so a count is
 * read only after a wait.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "companion/ui/SingleInstance.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using ui::SingleInstance;

// Connects like another program would and sends `bytes` as they stand.
void sendRaw(const std::filesystem::path& socketPath, const std::string& bytes) {
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // The kernel queues the connection on a listening socket, so this can succeed before the
    // instance's side has accepted it.
    ASSERT_EQ(connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without MSG_NOSIGNAL, a peer that has already closed would end the whole test program with
    // SIGPIPE instead of failing this check.
    ASSERT_EQ(send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    close(descriptor);
}

std::unique_ptr<SingleInstance> claimFirst(const std::filesystem::path& path) {
    auto claim = SingleInstance::claim(path);
    auto* first = std::get_if<std::unique_ptr<SingleInstance>>(&claim);
    if (!first) {
        // The ASSERT macros return without a value, which a function returning a pointer cannot
        // do. The failure is recorded here and null tells the caller.
        ADD_FAILURE() << "the first claim did not take the instance";
        return nullptr;
    }
    return std::move(*first);
}

TEST(SingleInstance, ALaterLaunchTellsTheFirstToReopen) {
    testing::TemporaryFolder folder;
    const auto path = folder / "instance";
    auto first = claimFirst(path);
    ASSERT_TRUE(first);
    QSignalSpy reopened(first.get(), &SingleInstance::reopenRequested);

    auto second = SingleInstance::claim(path);
    EXPECT_TRUE(std::holds_alternative<SingleInstance::AlreadyRunning>(second));
    // wait() is true only for a signal that arrives after it starts, while it turns the event
    // loop.
    EXPECT_TRUE(reopened.wait(2000));
    EXPECT_EQ(reopened.count(), 1);
}

TEST(SingleInstance, AStaleSocketOfAnEndedInstanceIsTakenOver) {
    testing::TemporaryFolder folder;
    const auto path = folder / "instance";
    // The path must be free again for the bind below, which fails if a file exists there. So this
    // also requires an instance that ends normally to remove its socket.
    claimFirst(path).reset();
    // An instance that crashed leaves its socket file behind.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor leaves the file in place with nobody listening behind it.
    close(stale);
    EXPECT_TRUE(claimFirst(path));
}

TEST(SingleInstance, AnythingButTheOneCommandIsIgnored) {
    testing::TemporaryFolder folder;
    const auto path = folder / "instance";
    auto first = claimFirst(path);
    ASSERT_TRUE(first);
    QSignalSpy reopened(first.get(), &SingleInstance::reopenRequested);
    // In order: another word, no line end, wrong case, the command twice, far too long, and a
    // connection that closes without sending.
    const std::vector<std::string> refused{"quit\n", "reopen", "REOPEN\n", "reopen\nreopen\n", std::string(4096, 'x'),
                                           ""};
    for (const std::string& bytes : refused) {
        sendRaw(path, bytes);
    }
    // A proper command comes last, which also shows that the instance still answers after the
    // refused ones.
    sendRaw(path, SingleInstance::kReopenCommand);
    EXPECT_TRUE(reopened.wait(2000));
    QTest::qWait(100);  // any late, wrongly accepted command would land here
    EXPECT_EQ(reopened.count(), 1);
}

TEST(SingleInstance, AnotherUserCannotReachIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    testing::TemporaryFolder folder;
    // With the folder open to everyone, a refusal has to come from the socket itself.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);  // a folder anyone may enter
    const auto path = folder / "instance";
    auto first = claimFirst(path);
    ASSERT_TRUE(first);
    QSignalSpy reopened(first.get(), &SingleInstance::reopenRequested);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after giving up root the process may no longer change it.
        // The child leaves through _exit so that the parent's objects and the test framework are
        // not torn down a second time.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            send(descriptor, SingleInstance::kReopenCommand, 7, MSG_NOSIGNAL);
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    QTest::qWait(100);
    EXPECT_EQ(reopened.count(), 0);
    EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
}  // namespace ravu
