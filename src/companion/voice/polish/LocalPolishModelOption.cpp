/*
 * Holds the fixed facts about the two models (short name, size, hub path) and picks one of them by
 * the machine's memory. The switches have no default branch, so the value after each serves just a
 * number outside the enum.
 */
#include "companion/voice/polish/LocalPolishModelOption.h"

namespace ravu {

std::string_view displayName(LocalPolishModelOption model) {
    switch (model) {
        case LocalPolishModelOption::qwen3_4B:
            return "Qwen3 4B";
        case LocalPolishModelOption::qwen25_1_5B:
            return "Qwen2.5 1.5B";
    }
    return {};
}

std::int64_t expectedBytes(LocalPolishModelOption model) {
    switch (model) {
        case LocalPolishModelOption::qwen3_4B:
            return 2'497'281'120;
        case LocalPolishModelOption::qwen25_1_5B:
            return 1'117'320'736;
    }
    return 0;
}

std::string_view downloadPath(LocalPolishModelOption model) {
    switch (model) {
        case LocalPolishModelOption::qwen3_4B:
            return "/unsloth/Qwen3-4B-Instruct-2507-GGUF/resolve/main/Qwen3-4B-Instruct-2507-Q4_K_M.gguf";
        case LocalPolishModelOption::qwen25_1_5B:
            return "/Qwen/Qwen2.5-1.5B-Instruct-GGUF/resolve/main/qwen2.5-1.5b-instruct-q4_k_m.gguf";
    }
    return {};
}

std::string downloadUrl(LocalPolishModelOption model, std::string_view hubBaseUrl) {
    // Joined without a separator: each download path brings its own leading slash.
    return std::string(hubBaseUrl) + std::string(downloadPath(model));
}

LocalPolishModelOption defaultPolishModel(std::uint64_t physicalMemoryBytes) {
    // The limit itself counts as enough: 12,884,901,888 bytes gives the 4B model, one byte less
    // the 1.5B model.
    return physicalMemoryBytes < kLargePolishModelMemoryBytes ? LocalPolishModelOption::qwen25_1_5B
                                                              : LocalPolishModelOption::qwen3_4B;
}

}  // namespace ravu
