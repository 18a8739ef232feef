#pragma once

#include <string>
#include <vector>

#include "telemetry/RavuTelemetryValue.h"

namespace ravu {

// One event waiting in the analytics queue, in the form it is uploaded and persisted.
struct QueuedPostHogEvent {
    std::string event;
    std::string distinct_id;  // the support identifier when the event was recorded
    std::string timestamp;    // ISO 8601 with milliseconds, UTC
    RavuTelemetryProperties properties;

    friend bool operator==(const QueuedPostHogEvent&, const QueuedPostHogEvent&) = default;
};

template <>
struct JsonCoder<QueuedPostHogEvent> {
    static JsonValue encode(const QueuedPostHogEvent& event);
    static QueuedPostHogEvent decode(const JsonValue& value, const CodingPath& path);
};

// The body of one upload: {"api_key": ..., "batch": [...]}, oldest event first.
JsonValue encodePostHogBatchRequest(const std::string& apiKey, const std::vector<QueuedPostHogEvent>& batch);

}  // namespace ravu
