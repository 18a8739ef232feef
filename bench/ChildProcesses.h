#pragma once

// The child processes the benchmarks run: another program doing the reference's work, or this one
// drawing what is captured.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ravu::bench {

// The descriptors a child gets in place of its own; -1 keeps the parent's.
struct ChildDescriptors {
    int stdinFd = -1;
    int stdoutFd = -1;
    int fd3 = -1;  // passed on as descriptor 3
};

inline pid_t spawn(const std::vector<std::string>& arguments, ChildDescriptors descriptors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (descriptors.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, descriptors.stdinFd, STDIN_FILENO);
    if (descriptors.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, descriptors.stdoutFd, STDOUT_FILENO);
    if (descriptors.fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, descriptors.fd3, 3);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline pid_t spawn(const std::vector<std::string>& arguments, int stdoutFd) {
    return spawn(arguments, ChildDescriptors{.stdoutFd = stdoutFd});
}

// Waits for the child; its user and system CPU seconds, and whether it ran and exited with 0.
inline bool waitForCpuSeconds(pid_t pid, double& cpuSeconds) {
    int status = 0;
    rusage usage{};
    if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid) return false;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ravu::bench
