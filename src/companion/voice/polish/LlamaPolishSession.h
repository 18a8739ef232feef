#pragma once

#include <ggml-cpu.h>
#include <llama.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "companion/voice/polish/ActiveDictationContext.h"

namespace ravu {

// A failure of the model runtime: the code is one of LlamaPolishSession's, or the nonzero result
// of llama_decode.
struct LlamaRuntimeError {
    int code = 0;
    std::string message;
    friend bool operator==(const LlamaRuntimeError&, const LlamaRuntimeError&) = default;
};

// Why the model gave nothing worth using; the caller then falls back to its own clean-up.
enum class UnusableAnswer { promptTooLong, emptyTurn, noSampler, emptyAnswer, answerTooLong };

// The polished text, no usable answer, or a failure.
using LlamaPolishOutcome = std::variant<std::string, UnusableAnswer, LlamaRuntimeError>;

// The loaded chat model, its context and the static prompt kept in the context's KV memory, and
// one polish request at a time on them. Not thread-safe: every call, and the destruction, must
// come from one thread (the runtime's executor), which is where llama.cpp runs.
class LlamaPolishSession {
public:
    static constexpr int kModelNotLoadable = -1;
    static constexpr int kNoContext = -2;
    static constexpr int kNotLoaded = -3;
    static constexpr int kContextTooSmall = -4;

    static constexpr int kGpuLayers = 99;
    static constexpr std::uint32_t kContextLength = 2048;
    static constexpr std::uint32_t kBatchSize = 512;
    static constexpr std::size_t kDecodeChunk = 256;
    static constexpr std::size_t kPromptLimit = 1149;  // the static prefix plus the request's turn
    static constexpr std::size_t kPieceBufferBytes = 256;
    static constexpr std::size_t kStopMarkerWindowBytes = 12;
    static constexpr std::size_t kStopMarkerCheckFromBytes = 10;

    // `threadCount` compute threads; tests and benchmarks that share the processor ask for fewer.
    explicit LlamaPolishSession(int threadCount = defaultThreadCount()) : m_threadCount(threadCount) {}
    ~LlamaPolishSession();  // releaseBackend()
    LlamaPolishSession(const LlamaPolishSession&) = delete;
    LlamaPolishSession& operator=(const LlamaPolishSession&) = delete;

    // Makes the model at `modelPath` the loaded one with a fresh context and a warmed prefix; the
    // path already loaded is not loaded again. A model whose tokens of the static prefix leave no
    // room for the shortest request and answer is not kept. A failed warm-up keeps the model
    // (cold) and fails.
    std::optional<LlamaRuntimeError> load(const std::string& modelPath);
    void unload();
    // unload(), then the llama backend is freed if this session set it up.
    void releaseBackend();

    LlamaPolishOutcome polish(std::string_view rawText, const ActiveDictationContext& context);

    // Clears the KV memory and decodes the static prompt into it.
    std::optional<LlamaRuntimeError> warmStaticPrefix();
    // Empty without a vocabulary.
    std::vector<llama_token> tokenize(std::string_view text, bool addSpecial, bool parseSpecial) const;
    // Sequence 0 from `startPos` on, in chunks; the last token's logits are kept when asked.
    std::optional<LlamaRuntimeError> decodeTokens(const std::vector<llama_token>& tokens, int startPos,
                                                  bool markLastLogit);

    // The request's turn as the model sees it: template pieces with control tokens, every field
    // and the text without.
    std::vector<llama_token> turnTokens(std::string_view trimmedText, const ActiveDictationContext& context) const;

    bool isLoaded() const { return m_context != nullptr && m_vocab != nullptr; }
    const std::vector<llama_token>& cachedPrefixTokens() const { return m_cachedPrefixTokens; }
    llama_context* context() const { return m_context.get(); }
    const llama_vocab* vocab() const { return m_vocab; }

    // The processors this process may use minus 2, at least 2 and at most 8, but no more than
    // there are.
    static int defaultThreadCount();

private:
    struct ModelFree {
        void operator()(llama_model* model) const { llama_model_free(model); }
    };
    struct ContextFree {
        void operator()(llama_context* context) const { llama_free(context); }
    };
    struct ThreadPoolFree {
        void operator()(ggml_threadpool* pool) const { ggml_threadpool_free(pool); }
    };

    bool prefixLeavesRoomForATurn() const;
    std::optional<LlamaRuntimeError> restorePrefix();
    LlamaPolishOutcome generate(std::size_t position, const std::string& input);

    const int m_threadCount;
    std::unique_ptr<llama_model, ModelFree> m_model;
    // The context's compute threads, kept for its life: without a pool of its own ggml would
    // start and join them on every decode call.
    std::unique_ptr<ggml_threadpool, ThreadPoolFree> m_threads;
    std::unique_ptr<llama_context, ContextFree> m_context;
    const llama_vocab* m_vocab = nullptr;
    std::optional<std::string> m_loadedPath;
    std::vector<llama_token> m_cachedPrefixTokens;
    bool m_backendInitialized = false;
};

}  // namespace ravu
