#pragma once

#include <span>
#include <string_view>

namespace ravu::ui {

inline constexpr std::string_view kBenchmarkSwitch = "--benchmark-llm";

// The switch counts only as a whole argument in exactly this spelling: "--benchmark-llm=1" or
// "--Benchmark-LLM" do not. The program's own name is not an argument.
inline bool hasBenchmarkSwitch(std::span<char* const> arguments) {
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        if (arguments[index] && std::string_view(arguments[index]) == kBenchmarkSwitch) return true;
    }
    return false;
}

}  // namespace ravu::ui
