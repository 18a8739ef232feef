#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ravu {

// The first bytes of every whisper.cpp ggml model file: the magic 0x67676d6c, little-endian.
inline constexpr std::string_view kWhisperModelMagic = "lmgg";

// Why `file` is not a whole whisper.cpp model, or nothing when it is. whisper.cpp trusts what it
// reads: impossible dimensions or an unknown file type end the process, a file cut before its
// weights loads as an empty model, and a file it refuses part way leaks every weight buffer it
// had allocated. So the file is checked first against what the loader builds from the header:
// mel filters and vocabulary, then each tensor it expects, once, by name, type and shape, with
// all its bytes, up to the file's exact end.
std::optional<std::string> whisperModelFileProblem(const std::filesystem::path& file);

}  // namespace ravu
