// The companion at rest: started on an X display of its own, with a home of its own and a network
// of its own (only loopback, so no client ever comes), and then left alone. Counted over a minute
// after it settled: how often each of its threads woke (voluntary and involuntary context
// switches). The reference is a plain Qt event loop with nothing to do, counted the same way.
// Run as root (the network namespace).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/PrivateXServer.h"
#include "testing/TemporaryFolder.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kIdleLoopFlag[] = "--idle-event-loop";
constexpr auto kSettle = 10s;
constexpr auto kWindow = 60s;

// Context switches of one thread so far.
struct Switches {
    std::string name;
    long long voluntary = 0;
    long long involuntary = 0;
};

// Gives the counters since each thread began, keyed by thread id because several threads can share
// one name. A pid without a task folder gives an empty map, as the error code stops the iterator
// from throwing when it opens.
std::map<std::string, Switches> threadSwitches(pid_t pid) {
    std::map<std::string, Switches> threads;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        Switches counted;
        std::getline(std::ifstream(task.path() / "comm"), counted.name);
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // The match must be at position 0, since "nonvoluntary_ctxt_switches:" contains this
            // label too. 24 is the label's length and 27 that of the other; stoll skips the blank
            // that follows.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) counted.voluntary = std::stoll(line.substr(24));
            if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) counted.involuntary = std::stoll(line.substr(27));
        }
        threads[task.path().filename().string()] = counted;
    }
    return threads;
}

struct Wakeups {
    double perSecond = 0;
    std::map<std::string, double> byThreadName;  // per second
};

// Threads that came during the window count from zero.
Wakeups wakeupsOver(pid_t pid) {
    // Leaves start-up work out of the count. With the window the caller is blocked for 70 s.
    std::this_thread::sleep_for(kSettle);
    const auto before = threadSwitches(pid);
    std::this_thread::sleep_for(kWindow);
    const auto after = threadSwitches(pid);
    const double seconds = std::chrono::duration<double>(kWindow).count();
    Wakeups counted;
    // Walks the later snapshot, so a thread that ended during the window adds nothing. A thread
    // with 150 switches before and 210 after gives 60 / 60 s = 1 wake-up a second.
    for (const auto& [tid, now] : after) {
        const auto then = before.find(tid);
        const long long earlier = then == before.end() ? 0 : then->second.voluntary + then->second.involuntary;
        const double rate = static_cast<double>(now.voluntary + now.involuntary - earlier) / seconds;
        counted.perSecond += rate;
        counted.byThreadName[now.name] += rate;
    }
    return counted;
}

// The pointer arrays borrow the caller's strings, which outlive the call. The child gets exactly
// the given environment and inherits no variable; an empty list leaves it with none.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Waits without a time limit until the child is gone, which also reaps it.
void end(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

void report(benchmark::State& state, const Wakeups& counted, const char* who) {
    state.counters["wakeups_per_s"] = counted.perSecond;
    std::printf("%s: %.2f wake-ups a second over %llds\n", who, counted.perSecond,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kWindow).count()));
    // Threads of the same name were added together, so a pool shows as one line; silent threads
    // are left out.
    for (const auto& [name, rate] : counted.byThreadName) {
        if (rate > 0) std::printf("  %-16s %.2f/s\n", name.c_str(), rate);
    }
}

void idleCompanion(benchmark::State& state) {
    const ravu::testing::PrivateXServer display;
    if (!display.started()) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    const ravu::testing::TemporaryFolder home;
    // This is the whole environment, so nothing of the caller's desktop session reaches the
    // companion. PATH is needed to find sh and ip.
    std::vector<std::string> environment = {"DISPLAY=" + display.name(), "QT_QUICK_BACKEND=software",
                                            "PATH=" + std::string(std::getenv("PATH"))};
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const fs::path folder = home / name;
        fs::create_directories(folder);
        // A runtime directory has to be accessible to its owner alone, whatever the umask gave it.
        fs::permissions(folder, fs::perms::owner_all);
        environment.push_back(std::string(name) + "=" + folder.string());
    }
    for (auto _ : state) {
        // Its own network: loopback only, and nobody else's ports.
        const pid_t pid =
            spawn({"unshare", "--net", "sh", "-c", "ip link set lo up && exec \"$0\"", RAVU_COMPANION_EXECUTABLE},
                  environment);
        // Covers a failed spawn only. unshare and sh each replace themselves by exec, so this pid
        // becomes the companion's own: its threads are the ones counted and it gets the SIGTERM.
        if (pid <= 0) {
            state.SkipWithError("could not start the companion");
            return;
        }
        const Wakeups counted = wakeupsOver(pid);
        end(pid);
        report(state, counted, "idle companion");
    }
}
// One iteration already takes over a minute, and real time is used because this process mostly
// sleeps.
BENCHMARK(idleCompanion)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void idleEventLoop(benchmark::State& state) {
    for (auto _ : state) {
        // Starts this same executable again; main sees the flag and runs the bare event loop.
        const pid_t pid = spawn({"/proc/self/exe", kIdleLoopFlag}, {});
        const Wakeups counted = wakeupsOver(pid);
        end(pid);
        report(state, counted, "plain Qt event loop");
    }
}
BENCHMARK(idleEventLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the benchmark library reads the arguments, as it would report the flag as
    // unrecognized and the child would exit. The loop runs until the parent's SIGTERM.
    if (argc == 2 && std::string(argv[1]) == kIdleLoopFlag) {
        QCoreApplication application(argc, argv);
        return QCoreApplication::exec();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("goal: under 0.5 wake-ups a second for the idle companion\n");
    benchmark::Shutdown();
    return 0;
}
