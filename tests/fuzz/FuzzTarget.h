#pragma once

// What the libFuzzer targets of this folder share. Each target defines LLVMFuzzerTestOneInput and
// fuzzSeeds(): inputs made by our own encoders, which are written into the corpus folder given on
// the command line while it holds no file, so that every run starts from valid inputs.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/Bytes.h"

namespace ravu::fuzz {

std::vector<std::string> fuzzSeeds();

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::string asSeed(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

// The input cut at NUL bytes into exactly `count` parts, the last one taking the rest (parts are
// empty where the input has fewer); a seed is its parts joined by NUL bytes.
inline std::vector<std::string> partsOf(std::string_view text, std::size_t count) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const auto end = text.find('\0');
        parts.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    parts.emplace_back(text);
    return parts;
}
inline std::string joinedParts(const std::vector<std::string>& parts) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i == 0 ? "" : std::string(1, '\0')) + parts[i];
    return joined;
}

// A new folder of the process's own for files a target writes, in memory where the system has
// /dev/shm (the targets' syncs to disk would cost more than the code they test).
inline std::filesystem::path scratchFolder(const char* name) {
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string("ravu-fuzz-") + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Ends the run as a crash when something every input must satisfy does not hold.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace ravu::fuzz
