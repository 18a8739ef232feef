#pragma once

#include <optional>
#include <string>

#include "telemetry/RavuDiagnosticEntry.h"
#include "telemetry/RavuTelemetryValue.h"

namespace ravu {

// The arguments of one recorded event.
struct TelemetryEventRecord {
    std::string event;
    std::string distinctID;
    std::string domain;
    RavuDiagnosticEntry::Level level = RavuDiagnosticEntry::Level::info;
    std::optional<std::string> detail;
    RavuTelemetryProperties properties;
    bool sendToPostHog = false;  // the user's opt-in when the event was recorded
    std::string deviceModel;
    std::string osVersion;
};

}  // namespace ravu
