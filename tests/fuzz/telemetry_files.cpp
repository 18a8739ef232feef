// "diagnostics_ring.json" and "posthog_queue.json" as a later start reads them (a damaged or
// edited file can hold anything): what decodes survives a round trip, and a ring of any
// timestamps makes a diagnostic report and an upload body.

#include "FuzzTarget.h"
#include "telemetry/DiagnosticReport.h"
#include "telemetry/QueuedPostHogEvent.h"
#include "telemetry/RavuDiagnosticEntry.h"

namespace ravu::fuzz {
namespace {

using Ring = std::vector<RavuDiagnosticEntry>;
using Queue = std::vector<QueuedPostHogEvent>;

// Only the first decode sits inside the try, so text that is no ring ends the run quietly. A
// DecodingError from reading back the ring's own encoding is not caught here and leaves the
// function.
void readRing(std::string_view text) {
    Ring ring;
    try {
        ring = decodeJsonText<Ring>(text);
    } catch (const DecodingError&) {
        return;
    }
    require(decodeJsonText<Ring>(encodeJsonText(ring)) == ring, "ring round trip");
    // The dates are formatted for their effect alone: the result is dropped, and the call has to
    // return even for a timestamp such as the seed's -1e18.
    for (const auto& entry : ring) (void)formatIso8601(entry.timestamp, true);
    (void)buildDiagnosticReport({.supportID = "RAVU-FUZZ-0001",
                                 .platform = "Linux",
                                 .appVersion = "1.0.0",
                                 .buildNumber = "1",
                                 .deviceModel = "Fuzz",
                                 .osVersion = "12.0.0",
                                 .analyticsEnabled = true},
                                {{"clients", "2"}}, ring);
}

// Works as readRing does: a refused text returns early, and what follows the try must hold for
// whatever queue was decoded, an empty one included.
void readQueue(std::string_view text) {
    Queue queue;
    try {
        queue = decodeJsonText<Queue>(text);
    } catch (const DecodingError&) {
        return;
    }
    require(decodeJsonText<Queue>(encodeJsonText(queue)) == queue, "queue round trip");
    (void)dumpJson(encodePostHogBatchRequest("phc_fuzz", queue));
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    const TelemetryDate when{794412429.25};
    // The last field appears filled, absent and empty, so the round trip has to keep std::nullopt
    // apart from "".
    const Ring ring = {{when, RavuDiagnosticEntry::Level::error, "pairing", "mac_pair_seal_failed", "Sealing failed"},
                       {when, RavuDiagnosticEntry::Level::info, "network", "mac_server_started", std::nullopt},
                       {TelemetryDate{-1e18}, RavuDiagnosticEntry::Level::warning, "telemetry", "x", ""}};
    // The properties mix a string, an integer, a fraction and a boolean.
    const Queue queue = {{"mac_client_connected",
                          "RAVU-TEST-0001",
                          "2026-03-05T14:07:09.250Z",
                          {{"transport", "wireless"}, {"attempt", 2}, {"ratio", 0.5}, {"granted", true}}}};
    return {encodeJsonText(ring), encodeJsonText(queue)};
}

}  // namespace ravu::fuzz

// No byte selects a format: both readers get the same text, and one refusing it does not keep it
// from the other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = ravu::fuzz::textOf(data, size);
    ravu::fuzz::readRing(text);
    ravu::fuzz::readQueue(text);
    return 0;
}
