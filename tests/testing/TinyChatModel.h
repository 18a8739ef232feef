#pragma once

// Tiny GGUF chat models for the tests and benchmarks of the local polish, written by
// scripts/make-tiny-chat-model.py on first use and kept in the build tree, one file per set of
// inputs. See the script for what the models do.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/support/AtomicFile.h"
#include "core/support/Sha256.h"

extern char** environ;

namespace ravu::testing {

struct TinyChatModelSpec {
    std::vector<std::string> reply{};  // scripted answer pieces; none: random weights
    bool loop = false;                 // repeat the last piece instead of ending the turn
    bool silent = false;               // end the turn at once
    int seed = 7;
    int merges = 4000;  // fewer leave the polish prompt in more tokens
};

namespace detail {

inline std::string hexDigest(const std::string& text) {
    const auto digest = sha256(asBytes(text));
    std::string hex;
    for (const auto byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex.substr(0, 16);
}

inline bool run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace detail

// The model's path, or an empty path when it could not be made. `corpus` is the text its
// tokenizer is trained on (the polish prompt, so that the prompt fits the context).
inline std::filesystem::path tinyChatModel(const std::string& corpus, const TinyChatModelSpec& spec = {}) {
    std::vector<std::string> arguments = {"/usr/bin/python3", RAVU_TINY_CHAT_MODEL_SCRIPT,
                                          "--gguf-py",        RAVU_GGUF_PY_DIR,
                                          "--seed",           std::to_string(spec.seed)};
    for (const auto& piece : spec.reply) arguments.insert(arguments.end(), {"--reply", piece});
    if (spec.loop) arguments.push_back("--loop");
    if (spec.silent) arguments.push_back("--silent");
    if (spec.merges != TinyChatModelSpec{}.merges)
        arguments.insert(arguments.end(), {"--merges", std::to_string(spec.merges)});

    std::string key = readWholeFile(RAVU_TINY_CHAT_MODEL_SCRIPT).value_or("") + corpus;
    for (const auto& argument : arguments) key += '\0' + argument;
    const std::filesystem::path folder = RAVU_TINY_MODEL_CACHE;
    const auto model = folder / ("tiny-chat-" + detail::hexDigest(key) + ".gguf");
    if (std::filesystem::exists(model)) return model;

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto unique = std::to_string(::getpid());
    const auto corpusFile = folder / ("corpus-" + unique + ".txt");
    const auto partial = folder / ("tiny-chat-" + unique + ".part");
    if (writeFileAtomically(corpusFile, corpus)) return {};
    arguments.insert(arguments.end(), {"--corpus", corpusFile.string(), "--out", partial.string()});
    const bool made = detail::run(arguments);
    std::filesystem::remove(corpusFile, error);
    // Processes that race here write the same bytes; the rename makes each file whole.
    if (!made || (std::filesystem::rename(partial, model, error), error)) return {};
    return model;
}

}  // namespace ravu::testing
