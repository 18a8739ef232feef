#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ravu {

// The first bytes of every whisper.cpp ggml model file: the magic 0x67676d6c, little-endian.
inline constexpr std::string_view kWhisperModelMagic = "lmgg";

// Why `file` is not a whole whisper.cpp model, or nothing when it is. whisper.cpp trusts what it
// reads: impossible dimensions end the process, a file cut before its weights loads as an empty
// model, and a file it refuses part way leaks what it had allocated. So the layout is walked
// first: header, mel filters, vocabulary and every tensor record, up to the file's exact end.
std::optional<std::string> whisperModelFileProblem(const std::filesystem::path& file);

}  // namespace ravu
