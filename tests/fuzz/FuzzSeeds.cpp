#include <filesystem>
#include <fstream>
#include <string_view>

#include "FuzzTarget.h"

// libFuzzer calls this once before fuzzing. The first corpus folder named on the command line
// receives the target's seeds when it is empty; a run on files (a crash to replay) is left alone.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const std::string_view argument = (*argv)[i];
        std::error_code error;
        if (argument.starts_with('-') || !std::filesystem::is_directory(argument, error)) continue;
        if (!std::filesystem::is_empty(argument, error)) break;
        const auto seeds = ravu::fuzz::fuzzSeeds();
        for (std::size_t n = 0; n < seeds.size(); ++n) {
            std::ofstream(std::filesystem::path(argument) / ("seed-" + std::to_string(n)), std::ios::binary)
                << seeds[n];
        }
        break;
    }
    return 0;
}
