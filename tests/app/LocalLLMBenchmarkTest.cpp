/*
 * Runs the real companion with its benchmark switch and checks exit status, standard output and
 * error text for a working model, a missing one and a broken one. The fixture prepares settings
 * and a model path in a temporary folder, each test decides what lies at that path, and run()
 * starts the program and collects its result. The last test calls the switch detection directly,
 * without a process.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/LocalLLMBenchmark.h"
#include "companion/voice/polish/LlamaPolishPrompt.h"
#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"
#include "testing/TinyChatModel.h"

namespace ravu {
namespace {

constexpr const char* kModelFile = "qwen2.5-1.5b-instruct-q4_k_m.gguf";

struct Run {
    // -1 stands for a run that crashed, which no test accepts as a status.
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> outLines() const {
        std::vector<std::string> lines;
        // Blank lines are kept as empty strings, because the tests address lines by index:
        // "a\n\nb\n" gives "a", "" and "b". A tail without a line feed is not added, but fails the
        // check below.
        std::size_t start = 0;
        for (auto end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
            lines.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_EQ(start, out.size()) << "every line ends with a line feed";
        return lines;
    }
};

// The companion started as a user would, with the benchmark switch, on a support folder and
// settings of the test's own.
struct BenchmarkFixture {
    testing::TemporaryFolder folder;
    // Built from `folder`, which must therefore stay declared before it.
    std::filesystem::path modelPath = folder / "data" / "Ravu" / "Models" / kModelFile;

    BenchmarkFixture() {
        std::filesystem::create_directories(folder / "config" / "Ravu");
        std::filesystem::create_directories(modelPath.parent_path());
        // The settings name the model file explicitly, so the tests do not depend on which model
        // the program would pick by default.
        const std::string settings = std::string(R"({"ravu.localPolishModel.v1":")") + kModelFile + "\"}";
        EXPECT_FALSE(writeFileAtomically(folder / "config" / "Ravu" / "defaults.json", settings));
    }

    Run run() {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DATA", "CONFIG", "CACHE"}) {
            // "DATA" sets XDG_DATA_HOME to the "data" subfolder, the tree that modelPath lies in;
            // "CONFIG" likewise leads to the settings written above.
            const auto lower = QString(name).toLower();
            environment.insert(QString("XDG_%1_HOME").arg(name),
                               QString::fromStdString((folder / lower.toStdString()).string()));
        }
        environment.remove("DISPLAY");
        process.setProcessEnvironment(environment);
        // Three processors at most, so that the model runs on two threads: the tests share the
        // machine, where more threads mostly wait on each other.
        process.setChildProcessModifier([] {
            // This runs in the child between fork and exec, so the test process keeps all its
            // processors. The affinity mask survives the exec. Only calls that are allowed after a
            // fork belong here, so no allocation.
            cpu_set_t set;
            sched_getaffinity(0, sizeof set, &set);
            cpu_set_t fewer;
            CPU_ZERO(&fewer);
            // Picks from the processors already allowed, which need not start at 0: of 2, 5, 6 and
            // 7 it keeps 2, 5 and 6. With three or fewer, all stay.
            for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 3; ++cpu) {
                if (CPU_ISSET(cpu, &set)) {
                    CPU_SET(cpu, &fewer);
                    ++kept;
                }
            }
            sched_setaffinity(0, sizeof fewer, &fewer);
        });
        process.start(RAVU_COMPANION_EXECUTABLE, {"--benchmark-llm"});
        EXPECT_TRUE(process.waitForFinished(240000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
};

TEST(LocalLLMBenchmark, RunsTheSixCasesOnTheChosenModel) {
    BenchmarkFixture f;
    // The model is made to answer with the pieces "Polished" and ".", which is why each OUT line
    // below can be compared exactly.
    const auto model = testing::tinyChatModel(LlamaPolishPrompt::staticPrefix(), {.reply = {"Polished", "."}});
    ASSERT_FALSE(model.empty());
    std::filesystem::copy_file(model, f.modelPath);

    const auto run = f.run();
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    // Three opening lines and four for each of the six cases: 3 + 6 * 4 = 27. Case 1 starts at
    // index 3 and case 6 at 23. This must be an assertion, as the indexing below relies on it.
    ASSERT_EQ(lines.size(), 27u) << run.out;
    EXPECT_EQ(lines[0], std::string("=== LOADING ") + kModelFile + " ON CPU ===");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Loaded \\+ warmed KV prefix in [0-9]+ ms"))) << lines[1];
    EXPECT_EQ(lines[2], "");
    const char* applications[] = {"Antigravity", "Antigravity", "Slack", "Mail", "Notes", "Messages"};
    for (int i = 0; i < 6; ++i) {
        const auto& header = lines[3 + 4 * i];
        // Brackets, parentheses and the plus sign are escaped to match literally; only the
        // milliseconds may vary.
        const std::regex shape("--- CASE " + std::to_string(i + 1) + " \\[" + applications[i] +
                               "\\] \\([0-9]+ ms\\) ---");
        EXPECT_TRUE(std::regex_match(header, shape)) << header;
        EXPECT_TRUE(lines[4 + 4 * i].starts_with("RAW: ")) << lines[4 + 4 * i];
        EXPECT_EQ(lines[5 + 4 * i], "OUT: Polished.");
        EXPECT_EQ(lines[6 + 4 * i], "");
    }
    // Only the first case's input is pinned word for word; the others are checked for their RAW
    // label.
    EXPECT_EQ(lines[4],
              "RAW: So you have to be excellent. Add dictation. Fundamentally need to think through how to "
              "improve the transcription audio with an LLM pass that is native on device doesn't cost "
              "anybody any money.");
}

TEST(LocalLLMBenchmark, WithoutAModelSaysWhereItLookedAndFails) {
    // The fixture creates the Models folder but no model in it, so the program finds the settings
    // and then no file.
    BenchmarkFixture f;
    const auto run = f.run();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ERROR: Model not downloaded at " + f.modelPath.string() + "\n");
}

TEST(LocalLLMBenchmark, AModelThatDoesNotLoadFailsAfterTheBanner) {
    BenchmarkFixture f;
    // The file exists, so the run gets past the check for a missing model and fails while loading.
    ASSERT_FALSE(writeFileAtomically(f.modelPath, "GGUF, but only the magic"));
    const auto run = f.run();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, std::string("=== LOADING ") + kModelFile + " ON CPU ===\n");
    // Searched for rather than compared whole, so other text on standard error does not fail the
    // test.
    EXPECT_NE(run.err.find(std::string("ERROR: Could not load GGUF model at ") + kModelFile + "\n"), std::string::npos)
        << run.err;
}

TEST(LocalLLMBenchmark, OnlyTheExactSwitchCounts) {
    // The switch counts at any position after the program name, but only in this exact spelling
    // and case, with no value attached.
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{"ravu-companion"}, false},
        {{"ravu-companion", "--benchmark-llm"}, true},
        {{"ravu-companion", "--verbose", "--benchmark-llm", "extra"}, true},
        {{"ravu-companion", "--benchmark-llm=1"}, false},
        {{"ravu-companion", "--Benchmark-LLM"}, false},
        {{"ravu-companion", "-benchmark-llm"}, false},
        {{"--benchmark-llm"}, false},  // the program's own name is no switch
    };
    for (const auto& [arguments, expected] : cases) {
        // Unlike main's argv, this array has no closing null pointer, so the function has to stop
        // at the count it is given.
        std::vector<char*> argv;
        for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
        EXPECT_EQ(isLocalLLMBenchmarkRun(static_cast<int>(argv.size()), argv.data()), expected) << arguments.back();
    }
}

}  // namespace
}  // namespace ravu
