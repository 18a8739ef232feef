#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/support/StringEnum.h"

namespace ravu {

// The two chat models the local polish can run, in picker order. The raw value is the model's
// file name in the models folder.
enum class LocalPolishModelOption { qwen3_4B, qwen25_1_5B };

template <>
struct EnumNames<LocalPolishModelOption> {
    static constexpr std::array<std::string_view, 2> names = {"Qwen3-4B-Instruct-2507-Q4_K_M.gguf",
                                                              "qwen2.5-1.5b-instruct-q4_k_m.gguf"};
};

// The short name the ready state shows.
std::string_view displayName(LocalPolishModelOption model);
// The size assumed for progress until the server announces one.
std::int64_t expectedBytes(LocalPolishModelOption model);
// The file's path on the model hub, from the hub's root.
std::string_view downloadPath(LocalPolishModelOption model);
// `hubBaseUrl` (an https address without a trailing slash) followed by the download path.
std::string downloadUrl(LocalPolishModelOption model, std::string_view hubBaseUrl);

// Below this much memory the smaller model is the first choice.
inline constexpr std::uint64_t kLargePolishModelMemoryBytes = 12ull << 30;
LocalPolishModelOption defaultPolishModel(std::uint64_t physicalMemoryBytes);

}  // namespace ravu
