/*
 * Runs a local model through llama.cpp to polish dictations. Loading ends with decoding the static
 * prompt into the context's KV memory; each request then cuts the memory back to that prefix,
 * decodes its own turn behind it and generates the answer token by token, so the long prompt is
 * normally paid for once. Positions must run on without a gap through prefix, turn and answer. The
 * cached prefix tokens record what was decoded, and an empty list means that the prefix still has
 * to be warmed. Nothing here locks, so calls must not overlap.
 */
#include "companion/voice/polish/LlamaPolishSession.h"

#include <algorithm>
#include <filesystem>

#include "companion/voice/polish/LlamaPolishPrompt.h"
#include "core/support/UnicodeText.h"
#include "platform/Logging.h"
#include "platform/processors/UsableProcessors.h"

namespace ravu {
namespace {

namespace prompt = LlamaPolishPrompt;

// Swallows the messages that llama.cpp would otherwise print to the standard error stream.
void ignoreLlamaLog(ggml_log_level, const char*, void*) {}

LlamaRuntimeError decodeError(int result) {
    return {result, "llama_decode failed with code " + std::to_string(result)};
}

// What the model runs on: the first GPU that llama.cpp offloads to, else the processor.
std::string backendDescription() {
    std::string cpu = "CPU";
    for (std::size_t i = 0; i < ggml_backend_dev_count(); ++i) {
        ggml_backend_dev_t device = ggml_backend_dev_get(i);
        const auto type = ggml_backend_dev_type(device);
        const std::string description = ggml_backend_dev_description(device);
        if (type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU) return "GPU " + description;
        // Only remembered, since a GPU may still follow in the list.
        if (type == GGML_BACKEND_DEVICE_TYPE_CPU) cpu = "CPU " + description;
    }
    return cpu;
}

struct SamplerFree {
    void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};

// Two releases are needed: llama_batch_free gives back the arrays inside the batch, delete the
// struct that holds them.
struct BatchFree {
    void operator()(llama_batch* batch) const {
        llama_batch_free(*batch);
        delete batch;
    }
};
using Batch = std::unique_ptr<llama_batch, BatchFree>;

Batch makeBatch(std::size_t capacity) {
    // The 0 asks for token ids instead of embeddings, the 1 for room for one sequence id per
    // token.
    return Batch(new llama_batch(llama_batch_init(static_cast<std::int32_t>(capacity), 0, 1)));
}

// Fills one slot and leaves n_tokens to the caller. The slot must lie below the batch's capacity.
// Everything goes into sequence 0, the one that restorePrefix() trims.
void setBatchToken(llama_batch& batch, std::size_t slot, llama_token token, int position, bool logits) {
    batch.token[slot] = token;
    batch.pos[slot] = position;
    batch.n_seq_id[slot] = 1;
    batch.seq_id[slot][0] = 0;
    batch.logits[slot] = logits;
}

}  // namespace

LlamaPolishSession::~LlamaPolishSession() { releaseBackend(); }

int LlamaPolishSession::defaultThreadCount() {
    // With 12 usable processors the result is 8, with 4 it is 2. With 1 the clamp gives 2 and the
    // outer minimum brings it back to 1.
    const int usable = platform::usableProcessorCount();
    // Two spare processors for the rest of the program, but never more threads than processors:
    // ggml's threads spin while they wait for each other.
    return std::min(std::clamp(usable - 2, 2, 8), usable);
}

std::optional<LlamaRuntimeError> LlamaPolishSession::load(const std::string& modelPath) {
    // Asking for the loaded model again costs nothing. If its warm-up had failed, polish() makes
    // up for it.
    if (m_loadedPath == modelPath && m_model && m_context) return std::nullopt;
    // The old model goes first, so that two never share the memory; a failed load therefore leaves
    // the session empty.
    unload();
    // Done once until releaseBackend(). The log callback is set first so that the start-up is
    // quiet too.
    if (!m_backendInitialized) {
        llama_log_set(ignoreLlamaLog, nullptr);
        llama_backend_init();
        m_backendInitialized = true;
    }
    auto modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = kGpuLayers;
    m_model.reset(llama_model_load_from_file(modelPath.c_str(), modelParams));
    if (!m_model) {
        // The message names the file without its folder.
        return LlamaRuntimeError{
            kModelNotLoadable, "Could not load GGUF model at " + std::filesystem::path(modelPath).filename().string()};
    }
    auto contextParams = llama_context_default_params();
    contextParams.n_ctx = kContextLength;
    contextParams.n_batch = kBatchSize;
    contextParams.n_ubatch = kBatchSize;
    contextParams.n_threads = m_threadCount;
    contextParams.n_threads_batch = m_threadCount;
    auto poolParams = ggml_threadpool_params_default(m_threadCount);
    // Made before the context but attached after it, since attaching needs both. If no pool could
    // be made the context still works, with threads that ggml provides itself.
    m_threads.reset(ggml_threadpool_new(&poolParams));
    contextParams.n_seq_max = 1;       // one conversation, the polish request
    contextParams.offload_kqv = true;  // the KV memory beside the layers, where a GPU holds them
    contextParams.no_perf = true;      // no timing collected on the request path
    m_context.reset(llama_init_from_model(m_model.get(), contextParams));
    if (!m_context) {
        m_threads.reset();
        m_model.reset();
        return LlamaRuntimeError{kNoContext, "Could not allocate llama.cpp CPU context"};
    }
    if (m_threads) llama_attach_threadpool(m_context.get(), m_threads.get(), m_threads.get());
    m_vocab = llama_model_get_vocab(m_model.get());
    // Needs the vocabulary and the context, so it cannot run earlier. The path is recorded only
    // after it passes, so a refused model is not taken for a loaded one on the next call.
    if (!prefixLeavesRoomForATurn()) {
        unload();
        return LlamaRuntimeError{kContextTooSmall, "This model's context is too small for the polish prompt"};
    }
    m_loadedPath = modelPath;
    m_cachedPrefixTokens.clear();
    qCInfo(lcLocalLlm, "llama.cpp %s running on %s", llama_version(), backendDescription().c_str());
    // A failed warm-up is reported, but the model stays in place and polish() tries again.
    return warmStaticPrefix();
}

void LlamaPolishSession::unload() {
    // The context goes first because it uses both the thread pool and the model.
    m_context.reset();
    m_threads.reset();
    m_model.reset();
    m_vocab = nullptr;
    m_loadedPath.reset();
    m_cachedPrefixTokens.clear();
}

void LlamaPolishSession::releaseBackend() {
    // The model has to be freed while the backend is still up. The flag makes a second call
    // harmless, as happens when the runtime has released the backend and the session's destructor
    // asks again.
    unload();
    if (!m_backendInitialized) return;
    llama_backend_free();
    m_backendInitialized = false;
}

std::optional<LlamaRuntimeError> LlamaPolishSession::warmStaticPrefix() {
    if (!m_context) return std::nullopt;
    // The prefix is decoded from position 0, so nothing older may remain.
    llama_memory_clear(llama_get_memory(m_context.get()), true);
    // Special tokens are added here because this text opens the sequence; the turn that follows is
    // tokenized without them.
    auto tokens = tokenize(prompt::staticPrefix(), true, true);
    if (tokens.empty()) return std::nullopt;
    if (auto error = decodeTokens(tokens, 0, false)) return error;
    // Stored only after the whole prefix was decoded, so a failure leaves the list empty and the
    // next request warms it again.
    m_cachedPrefixTokens = std::move(tokens);
    return std::nullopt;
}

std::vector<llama_token> LlamaPolishSession::tokenize(std::string_view text, bool addSpecial, bool parseSpecial) const {
    if (m_vocab == nullptr) return {};
    const auto length = static_cast<std::int32_t>(text.size());
    // A token usually covers at least one byte, so this size nearly always suffices and the second
    // pass below is rare.
    std::vector<llama_token> tokens(text.size() + 32);
    const std::int32_t count = llama_tokenize(m_vocab, text.data(), length, tokens.data(),
                                              static_cast<std::int32_t>(tokens.size()), addSpecial, parseSpecial);
    if (count >= 0) {
        tokens.resize(static_cast<std::size_t>(count));
        return tokens;
    }
    // A negative count is the size needed.
    tokens.resize(static_cast<std::size_t>(-count));
    const std::int32_t retried =
        llama_tokenize(m_vocab, text.data(), length, tokens.data(), -count, addSpecial, parseSpecial);
    // Failure gives an empty list, the same as an empty text; callers treat both as nothing to
    // decode.
    if (retried < 1) return {};
    tokens.resize(std::min<std::size_t>(static_cast<std::size_t>(retried), tokens.size()));
    return tokens;
}

std::optional<LlamaRuntimeError> LlamaPolishSession::decodeTokens(const std::vector<llama_token>& tokens, int startPos,
                                                                  bool markLastLogit) {
    if (!m_context || tokens.empty()) return std::nullopt;
    // Long prompts go in chunks, the last one holding the remainder. After a failure the earlier
    // chunks stay in memory until the next trim or clear.
    for (std::size_t first = 0; first < tokens.size(); first += kDecodeChunk) {
        const std::size_t count = std::min(kDecodeChunk, tokens.size() - first);
        const Batch batch = makeBatch(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t index = first + i;
            // Logits are needed for the final token of the whole list at most, so the ends of the
            // earlier chunks get none.
            const bool last = index + 1 == tokens.size();
            // Counts through the chunks: with a start of 1000, the token at index 3 gets position
            // 1003.
            setBatchToken(*batch, i, tokens[index], startPos + static_cast<int>(index), last && markLastLogit);
        }
        batch->n_tokens = static_cast<std::int32_t>(count);
        if (const int result = llama_decode(m_context.get(), *batch); result != 0) return decodeError(result);
    }
    return std::nullopt;
}

std::vector<llama_token> LlamaPolishSession::turnTokens(std::string_view trimmedText,
                                                        const ActiveDictationContext& context) const {
    std::vector<llama_token> tokens;
    // Pieces are tokenized one by one so that each keeps its own setting for control markers;
    // joined first, the user's text would be parsed for them as well.
    for (const auto& segment : prompt::requestTurn(trimmedText, context)) {
        const auto piece = tokenize(segment.text, false, segment.parseSpecial);
        tokens.insert(tokens.end(), piece.begin(), piece.end());
    }
    return tokens;
}

// Whether the static prefix, as this model's vocabulary spells it, leaves room in the prompt limit
// and in the context for the shortest request (one word, no context) and the shortest answer.
// A model that cannot even do that would fall back to the plain clean-up on every dictation.
bool LlamaPolishSession::prefixLeavesRoomForATurn() const {
    const std::size_t prefix = tokenize(prompt::staticPrefix(), true, true).size();
    const std::size_t turn = turnTokens("Hello", ActiveDictationContext{}).size();
    // The cap for an empty input is 69 tokens, the same as for "Hello". With a prefix of 1000 and
    // a turn of 20, the prompt limit must allow 1020 and the context hold 1089.
    const auto answer = static_cast<std::size_t>(prompt::generationCap(0));
    return prefix + turn <= kPromptLimit && prefix + turn + answer <= llama_n_ctx(m_context.get());
}

// Leaves exactly the static prompt in the KV memory: the tail of the last request is removed, or,
// when the memory cannot drop part of a sequence, everything is decoded again.
std::optional<LlamaRuntimeError> LlamaPolishSession::restorePrefix() {
    llama_memory_t memory = llama_get_memory(m_context.get());
    const auto kept = static_cast<llama_pos>(m_cachedPrefixTokens.size());
    // Removes from position kept to the end: with 1000 prefix tokens, positions 0 to 999 stay.
    if (llama_memory_seq_rm(memory, 0, kept, -1)) return std::nullopt;
    llama_memory_clear(memory, true);
    return decodeTokens(m_cachedPrefixTokens, 0, false);
}

LlamaPolishOutcome LlamaPolishSession::polish(std::string_view rawText, const ActiveDictationContext& context) {
    if (!isLoaded()) return LlamaRuntimeError{kNotLoaded, "Local LLM not loaded"};
    const std::string text = repairedUtf8(trimmedBy(rawText, isWhiteSpaceOrNewline));
    // Silence is a valid result, not a failure, and the model is not run for it.
    if (text.empty()) return std::string();
    if (m_cachedPrefixTokens.empty()) {
        if (auto error = warmStaticPrefix()) return *error;
    }
    // Done before a request rather than after, so whatever the last one left is removed even when
    // it ended in an error.
    if (auto error = restorePrefix()) return *error;
    const auto turn = turnTokens(text, context);
    if (turn.empty()) return UnusableAnswer::emptyTurn;
    const std::size_t prefixLength = m_cachedPrefixTokens.size();
    if (prefixLength + turn.size() > kPromptLimit) return UnusableAnswer::promptTooLong;
    // The logits of the turn's last token are what generate() samples its first token from.
    if (auto error = decodeTokens(turn, static_cast<int>(prefixLength), true)) return *error;
    return generate(prefixLength + turn.size(), text);
}

// Greedy generation from the logits of the turn's last token, then the answer's clean-up and the
// guards that tell a usable answer from a runaway one.
LlamaPolishOutcome LlamaPolishSession::generate(std::size_t position, const std::string& input) {
    const std::size_t inputCharacters = graphemeCount(input);
    const std::unique_ptr<llama_sampler, SamplerFree> sampler(
        llama_sampler_chain_init(llama_sampler_chain_default_params()));
    if (!sampler) return UnusableAnswer::noSampler;
    llama_sampler_chain_add(sampler.get(), llama_sampler_init_greedy());

    std::string output;
    output.reserve(input.size() + 64);
    char piece[kPieceBufferBytes];
    const Batch next = makeBatch(1);
    next->n_tokens = 1;
    const int cap = prompt::generationCap(inputCharacters);
    // Reaching the cap is not an error in itself; the text so far goes through the same clean-up
    // and guards.
    for (int step = 0; step < cap; ++step) {
        // Index -1 means the last logits computed: the turn's at first, then those of the token
        // just decoded.
        const llama_token token = llama_sampler_sample(sampler.get(), m_context.get(), -1);
        // An end token is neither added to the text nor decoded.
        if (llama_vocab_is_eog(m_vocab, token)) break;
        const std::int32_t length = llama_token_to_piece(m_vocab, token, piece, sizeof piece, 0, false);
        if (length > 0) output.append(piece, static_cast<std::size_t>(length));
        // The model may spell the end marker out in ordinary tokens, which the check above does
        // not see. Searching only the tail keeps the cost per token steady. The cut may split a
        // character, hence the repair; cleanedAnswer() later removes the marker itself.
        if (output.size() >= kStopMarkerCheckFromBytes) {
            const auto window =
                std::string_view(output).substr(output.size() - std::min(output.size(), kStopMarkerWindowBytes));
            if (repairedUtf8(window).find(prompt::kEndMarker) != std::string::npos) break;
        }
        // Feeds the chosen token back so that the next one can be sampled. With 1000 prefix and 50
        // turn tokens, the first answer token takes position 1050.
        setBatchToken(*next, 0, token, static_cast<int>(position), true);
        if (const int result = llama_decode(m_context.get(), *next); result != 0) return decodeError(result);
        ++position;
    }
    std::string answer = prompt::cleanedAnswer(output);
    if (answer.empty()) return UnusableAnswer::emptyAnswer;
    // Both lengths count characters as a reader sees them, not bytes. An input of 100 may yield at
    // most 235; more is taken for rambling.
    if (graphemeCount(answer) > prompt::longestAcceptedAnswer(inputCharacters)) return UnusableAnswer::answerTooLong;
    return answer;
}

}  // namespace ravu
