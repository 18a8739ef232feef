/*
 * Times the local polisher on a fixed set of dictation samples, driven by the event loop rather
 * than by a blocking loop. runLocalLLMBenchmark() queues the start and enters the loop; from there
 * the polisher's state changes lead to checkLoad(), whose ready state starts the first case, and
 * each answer starts the next. Exactly one of two ends is reached once loading settles: an error
 * with status 1, or the release of the model and status 0.
 */
#include "app/LocalLLMBenchmark.h"

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "companion/voice/polish/LocalLLMPolisher.h"
#include "core/support/PreferencesStore.h"
#include "platform/HostDesktop.h"
#include "platform/workspace/AccessProbe.h"
#include "platform/workspace/Workspace.h"

namespace ravu {
namespace {

// Views of string literals, which live as long as the program; runCase() copies them into strings
// for the polisher.
struct BenchmarkCase {
    std::string_view appName;
    std::string_view rawText;
};

constexpr std::string_view kWindowTitle = "Ravu Workspace";

// The size is written out, so it must follow the list: a larger number than the entries given
// would add empty cases that are still run.
constexpr std::array<BenchmarkCase, 6> kCases = {{
    {"Antigravity",
     "So you have to be excellent. Add dictation. Fundamentally need to think through how to improve the "
     "transcription audio with an LLM pass that is native on device doesn't cost anybody any money."},
    {"Antigravity",
     "For example, wherever you pause and create a punctuation, because there was a pause, sometimes you're just "
     "pausing to think and the human would continue speaking, either they would start the whole sentence upfront. So "
     "for example, either the human would continue running and starting the whole sentence upfront, like what I did "
     "just then, you have to understand that they're not interested in having a repetition of words and they're just "
     "interested in capturing the closest match, but also the cleanest interpretation of what it is they're trying "
     "to say."},
    {"Slack",
     "Hey um, I was looking at the rover app on the watch and the track bag and quality keyboard both feel great, "
     "wait actually no, ship build 13 to test flight and then deploy it to versell now."},
    {"Mail",
     "Send the updated invoice to jane dot doe at gmail dot com and check the privacy page at ravu dot app slash "
     "privacy. Actually make that support at ravu dot app please."},
    {"Notes",
     "Here is the roadmap. Bullet one fix the audio capture on vision pro. Bullet two add the local Qwen model on Mac "
     "mini. Bullet three verify zero dead zones on iPad."},
    {"Messages", "Are we still on for 3pm today or do you want to push it back by 30 minutes?"},
}};

// Flushed line by line, so progress shows during a slow load even when standard output is a pipe
// or a file and would be buffered.
void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void printError(const std::string& line) { std::fputs(("ERROR: " + line + "\n").c_str(), stderr); }

// One run, as a chain of steps on the main thread: load, then the cases one after another, then
// the model's release. Ends the application's event loop with the exit status.
class BenchmarkRun {
public:
    BenchmarkRun(PreferencesStore& preferences, platform::Workspace& workspace, platform::AccessProbe& access)
        : m_polisher(
              LocalLLMPolisherEnvironment{.preferences = preferences, .workspace = workspace, .access = access}) {}

    // Must run inside the event loop, because a failure ends the run through
    // QCoreApplication::exit(), which does nothing before the loop has started.
    void start() {
        if (!m_polisher.isSelectedModelDownloaded()) return fail("Model not downloaded at " + modelPath());
        printLine("=== LOADING " + std::string(rawValue(m_polisher.selectedModel())) + " ON CPU ===");
        m_loadStart = std::chrono::steady_clock::now();
        // Connected before the preload, so a state change emitted during that call is not missed.
        QObject::connect(&m_polisher, &LocalLLMPolisher::stateChanged, &m_polisher, [this] { checkLoad(); });
        m_polisher.preloadIfDownloaded();
        // Looks at the state once without a signal, in case it has settled already. Should the
        // signal have come too, m_loaded turns this second look into a no-op.
        checkLoad();
    }

private:
    std::string modelPath() const { return m_polisher.modelFilePath().string(); }

    void checkLoad() {
        // Later state changes, such as those during polishing or shutdown, must not start the
        // cases a second time. Each final state sets the flag before it acts, so a nested signal
        // finds it set as well.
        if (m_loaded) return;
        const auto& state = m_polisher.state();
        switch (state.kind) {
            case LocalPolishState::Kind::ready:
                m_loaded = true;
                printLine("Loaded + warmed KV prefix in " + std::to_string(millisecondsSince(m_loadStart)) + " ms");
                printLine("");
                return runCase(0);
            case LocalPolishState::Kind::failed:
                m_loaded = true;
                return fail(state.text);
            case LocalPolishState::Kind::notDownloaded:
                m_loaded = true;  // the file went away: nothing will load
                return fail("Model not downloaded at " + modelPath());
            // Still under way: the next stateChanged brings control back here.
            case LocalPolishState::Kind::loading:
            case LocalPolishState::Kind::downloading:
                return;
        }
    }

    void runCase(std::size_t index) {
        // With six cases the answer to index 5 calls runCase(6), which lands here. The exit waits
        // for the shutdown callback, so the loop keeps running while the model is released.
        if (index == kCases.size()) {
            return m_polisher.shutdown([] { QCoreApplication::exit(0); });
        }
        const auto& benchmarkCase = kCases[index];
        ActiveDictationContext context{.appName = std::string(benchmarkCase.appName),
                                       .windowTitle = std::string(kWindowTitle),
                                       .customVocabulary = m_polisher.customDictionary()};
        m_polisher.polish(std::string(benchmarkCase.rawText), std::move(context),
                          [this, index](const std::optional<std::string>& answer) {
                              // Reported before the next case starts, since report() reads the
                              // polisher's last duration, which another polish could replace.
                              report(index, answer);
                              runCase(index + 1);
                          });
    }

    void report(std::size_t index, const std::optional<std::string>& answer) const {
        const auto& benchmarkCase = kCases[index];
        // Shown as -1 ms when the polisher has no duration to give.
        const auto milliseconds = m_polisher.lastPolishDurationMs().value_or(-1);
        printLine("--- CASE " + std::to_string(index + 1) + " [" + std::string(benchmarkCase.appName) + "] (" +
                  std::to_string(milliseconds) + " ms) ---");
        printLine("RAW: " + std::string(benchmarkCase.rawText));
        // Keeps a missing answer apart from an empty one, which prints nothing after the label.
        printLine("OUT: " + answer.value_or("(nil)"));
        printLine("");
    }

    // Only asks the loop to end and then returns, so callers leave with `return fail(...)` to do
    // nothing more.
    static void fail(const std::string& message) {
        printError(message);
        QCoreApplication::exit(1);
    }

    static long long millisecondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    LocalLLMPolisher m_polisher;
    std::chrono::steady_clock::time_point m_loadStart;
    // True once loading has ended either way, failure included; it does not by itself mean that a
    // model is ready.
    bool m_loaded = false;
};

}  // namespace

// Skips argv[0] and accepts the switch at any later position, next to other arguments.
bool isLocalLLMBenchmarkRun(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--benchmark-llm") return true;
    }
    return false;
}

int runLocalLLMBenchmark(int argc, char* argv[], const std::filesystem::path& preferencesFile) {
    QCoreApplication application(argc, argv);
    PreferencesStore preferences(preferencesFile);
    // The cases bring their own context, so these never read the desktop.
    const platform::HostDesktop desktop;
    const auto workspace = platform::makeWorkspace(desktop);
    const auto access = platform::makeAccessProbe(desktop);
    // Declared last, so it is destroyed first, while the preferences, workspace and access probe
    // it was built from still exist.
    BenchmarkRun run(preferences, *workspace, *access);
    // Queued, so start() runs only once exec() below is processing events. Called directly, an
    // immediate failure would have its exit() ignored and exec() would go on waiting.
    QMetaObject::invokeMethod(
        &application, [&run] { run.start(); }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

}  // namespace ravu
