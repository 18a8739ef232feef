// Encode and decode cost of the control messages that travel most: key events, datagrams sent
// over the control channel, and the settings snapshot that every change broadcasts.

#include <benchmark/benchmark.h>

#include "core/protocol/RavuControlMessage.h"

namespace ravu {
namespace {

RavuControlMessage keyEventMessage() {
    return msg::KeyEvent{
        {.keyName = "a", .isDown = true, .modifiers = {KeyModifier::command, KeyModifier::shift}, .isRepeat = false}};
}

RavuControlMessage datagramMessage() {
    // A pointer move datagram as the input codec writes it.
    return msg::Datagram{Bytes{0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}};
}

RavuControlMessage settingsSnapshotMessage() {
    MacControlSettings settings;
    settings.pointerSpeed = 1.6;
    settings.dictationShortcutModifiers = {KeyModifier::control, KeyModifier::option};
    return msg::SettingsSnapshot{settings};
}

template <RavuControlMessage (*Make)()>
void encode(benchmark::State& state) {
    const RavuControlMessage message = Make();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = encodeControlMessage(message);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <RavuControlMessage (*Make)()>
void decode(benchmark::State& state) {
    const std::string text = encodeControlMessage(Make());
    for (auto _ : state) {
        RavuControlMessage message = decodeControlMessage(text);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(encode<keyEventMessage>)->Name("encode/keyEvent");
BENCHMARK(decode<keyEventMessage>)->Name("decode/keyEvent");
BENCHMARK(encode<datagramMessage>)->Name("encode/datagram");
BENCHMARK(decode<datagramMessage>)->Name("decode/datagram");
BENCHMARK(encode<settingsSnapshotMessage>)->Name("encode/settingsSnapshot");
BENCHMARK(decode<settingsSnapshotMessage>)->Name("decode/settingsSnapshot");

}  // namespace
}  // namespace ravu

BENCHMARK_MAIN();
