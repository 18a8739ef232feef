// Encode and decode cost of the control messages that travel most: key events, datagrams sent
// over the control channel, and the settings snapshot that every change broadcasts; beside the
// JSON library serialising and parsing the same documents, without our typed model.

#include <benchmark/benchmark.h>

#include "RatioReporter.h"
#include "core/protocol/RavuControlMessage.h"
#include "core/support/JsonCoding.h"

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
    ControlSettings settings;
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

// The library alone: the same document, already parsed, written out; and the same text parsed.
template <RavuControlMessage (*Make)()>
void serialisePlainly(benchmark::State& state) {
    const JsonValue document = JsonValue::parse(encodeControlMessage(Make()));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = document.dump();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <RavuControlMessage (*Make)()>
void parsePlainly(benchmark::State& state) {
    const std::string text = encodeControlMessage(Make());
    for (auto _ : state) {
        JsonValue document = JsonValue::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(encode<keyEventMessage>)->Name("encode/keyEvent/ours");
BENCHMARK(serialisePlainly<keyEventMessage>)->Name("encode/keyEvent/reference");
BENCHMARK(decode<keyEventMessage>)->Name("decode/keyEvent/ours");
BENCHMARK(parsePlainly<keyEventMessage>)->Name("decode/keyEvent/reference");
BENCHMARK(encode<datagramMessage>)->Name("encode/datagram/ours");
BENCHMARK(serialisePlainly<datagramMessage>)->Name("encode/datagram/reference");
BENCHMARK(decode<datagramMessage>)->Name("decode/datagram/ours");
BENCHMARK(parsePlainly<datagramMessage>)->Name("decode/datagram/reference");
BENCHMARK(encode<settingsSnapshotMessage>)->Name("encode/settingsSnapshot/ours");
BENCHMARK(serialisePlainly<settingsSnapshotMessage>)->Name("encode/settingsSnapshot/reference");
BENCHMARK(decode<settingsSnapshotMessage>)->Name("decode/settingsSnapshot/ours");
BENCHMARK(parsePlainly<settingsSnapshotMessage>)->Name("decode/settingsSnapshot/reference");

}  // namespace
}  // namespace ravu

int main(int argc, char** argv) { return ravu::bench::runWithRatios(argc, argv); }
