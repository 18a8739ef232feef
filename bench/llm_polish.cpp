// The local polish on a tiny GGUF chat model (two layers, 64 dimensions), on 4 compute threads:
// one request with the static prompt kept in the KV memory against one that decodes the prompt
// afresh, and the generation loop against llama.cpp's own plain decode loop on the same context,
// which gives our cost per generated token. The model repeats one token, so every request
// generates exactly the cap (134 tokens for the text below).
#include <benchmark/benchmark.h>
#include <llama.h>

#include <chrono>
#include <string>
#include <variant>

#include "companion/voice/polish/LlamaPolishPrompt.h"
#include "companion/voice/polish/LlamaPolishSession.h"
#include "testing/TinyChatModel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 4;
const std::string kText =
    "So you have to be excellent. Add dictation. Fundamentally need to think through how to improve the "
    "transcription audio with an LLM pass that is native on device doesn't cost anybody any money.";
const ravu::ActiveDictationContext kContext{.appName = "Antigravity",
                                            .windowTitle = "Ravu Workspace",
                                            .customVocabulary = "Ravu, Trackpad, Keyboard, Qt Quick, QWERTY"};

ravu::LlamaPolishSession& session() {
    static ravu::LlamaPolishSession loaded(kThreads);
    return loaded;
}

bool loadOnce(benchmark::State& state) {
    static const bool loaded = [] {
        const auto model =
            ravu::testing::tinyChatModel(ravu::LlamaPolishPrompt::staticPrefix(), {.reply = {"x"}, .loop = true});
        return !model.empty() && !session().load(model.string());
    }();
    if (!loaded) state.SkipWithError("the tiny model could not be made or loaded");
    return loaded;
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// What llama.cpp's simple examples do after the prompt: greedy sampling, the piece, one decode
// per token, on the same context and the same turn as ours.
int llamaDecodeLoop(int tokens) {
    auto& s = session();
    llama_context* context = s.context();
    const auto prefix = static_cast<llama_pos>(s.cachedPrefixTokens().size());
    llama_memory_seq_rm(llama_get_memory(context), 0, prefix, -1);
    auto turn = s.turnTokens(kText, kContext);
    s.decodeTokens(turn, prefix, true);
    llama_sampler* sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
    llama_sampler_chain_add(sampler, llama_sampler_init_greedy());
    std::string output;
    char piece[256];
    int generated = 0;
    for (; generated < tokens; ++generated) {
        llama_token token = llama_sampler_sample(sampler, context, -1);
        if (llama_vocab_is_eog(s.vocab(), token)) break;
        const int length = llama_token_to_piece(s.vocab(), token, piece, sizeof piece, 0, false);
        if (length > 0) output.append(piece, static_cast<std::size_t>(length));
        if (llama_decode(context, llama_batch_get_one(&token, 1)) != 0) break;
    }
    llama_sampler_free(sampler);
    benchmark::DoNotOptimize(output);
    return generated;
}

std::size_t polishOnce() {
    const auto outcome = session().polish(kText, kContext);
    const auto* text = std::get_if<std::string>(&outcome);
    return text ? text->size() : 0;
}

void BM_PolishCachedVsFreshPrefix(benchmark::State& state) {
    if (!loadOnce(state)) return;
    Clock::duration cached{}, fresh{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(polishOnce());
        const auto t1 = Clock::now();
        session().warmStaticPrefix();  // what every request would cost without the kept prefix
        benchmark::DoNotOptimize(polishOnce());
        const auto t2 = Clock::now();
        cached += t1 - t0;
        fresh += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cached_ms"] = 1000 * seconds(cached) / n;
    state.counters["fresh_ms"] = 1000 * seconds(fresh) / n;
    state.counters["fresh_over_cached"] = seconds(fresh) / seconds(cached);
    state.counters["prefix_tokens"] = static_cast<double>(session().cachedPrefixTokens().size());
}

void BM_GenerationOursVsLlamaLoop(benchmark::State& state) {
    if (!loadOnce(state)) return;
    const int cap = ravu::LlamaPolishPrompt::generationCap(kText.size());
    if (polishOnce() != static_cast<std::size_t>(cap)) {
        state.SkipWithError("the tiny model did not generate the cap");
        return;
    }
    Clock::duration ours{}, reference{};
    int tokens = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(polishOnce());
        const auto t1 = Clock::now();
        tokens += llamaDecodeLoop(cap);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    const double perRequest = static_cast<double>(tokens) / static_cast<double>(state.iterations());
    state.counters["tokens_per_request"] = perRequest;
    state.counters["ours_tokens_per_s"] = static_cast<double>(tokens) / seconds(ours);
    state.counters["llama_tokens_per_s"] = static_cast<double>(tokens) / seconds(reference);
    state.counters["ours_over_llama"] = seconds(ours) / seconds(reference);
    state.counters["overhead_us_per_token"] = 1e6 * (seconds(ours) - seconds(reference)) / static_cast<double>(tokens);
}

BENCHMARK(BM_PolishCachedVsFreshPrefix)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GenerationOursVsLlamaLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
