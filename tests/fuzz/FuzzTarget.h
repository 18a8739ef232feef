#pragma once

// What the libFuzzer targets of this folder share. Each target defines LLVMFuzzerTestOneInput and
// fuzzSeeds(): inputs made by our own encoders, which are written into the corpus folder given on
// the command line while it holds no file, so that every run starts from valid inputs.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Ends the run as a crash when something every input must satisfy does not hold.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace ravu::fuzz
