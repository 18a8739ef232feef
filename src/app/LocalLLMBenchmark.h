#pragma once

#include <filesystem>

namespace ravu {

// True when one argument is exactly "--benchmark-llm".
bool isLocalLLMBenchmarkRun(int argc, char* argv[]);

// The command-line benchmark of the local polisher: loads the model chosen in the settings,
// prints how long loading and warming took, then each built-in case's latency, input and output,
// on standard output (errors on standard error). Runs alone, without a display or anything else
// of the application. Returns the process's exit status: 0, or 1 when no model could be loaded.
int runLocalLLMBenchmark(int argc, char* argv[], const std::filesystem::path& preferencesFile);

}  // namespace ravu
