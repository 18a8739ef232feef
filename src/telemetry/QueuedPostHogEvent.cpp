/*
 * Converts a queued event to and from an object of four keys, used alike for the queue file and
 * the upload.
 */
#include "telemetry/QueuedPostHogEvent.h"

namespace ravu {

JsonValue JsonCoder<QueuedPostHogEvent>::encode(const QueuedPostHogEvent& event) {
    return {
        {"event", event.event},
        {"distinct_id", event.distinct_id},
        {"timestamp", event.timestamp},
        {"properties", JsonCoder<RavuTelemetryProperties>::encode(event.properties)},
    };
}

// A DecodingError that ends the reading of the queue file makes loadList start with an empty
// queue.
QueuedPostHogEvent JsonCoder<QueuedPostHogEvent>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return QueuedPostHogEvent{
        .event = reader.required<std::string>("event"),
        .distinct_id = reader.required<std::string>("distinct_id"),
        .timestamp = reader.required<std::string>("timestamp"),
        .properties = reader.required<RavuTelemetryProperties>("properties"),
    };
}

// Each inner pair starts with a string, which makes the outer braces an object, not an array.
JsonValue encodePostHogBatchRequest(const std::string& apiKey, const std::vector<QueuedPostHogEvent>& batch) {
    return {{"api_key", apiKey}, {"batch", JsonCoder<std::vector<QueuedPostHogEvent>>::encode(batch)}};
}

}  // namespace ravu
