#pragma once

#include <string>

namespace ravu {

// The analytics configuration the application passes to RavuTelemetry::configure, fixed when
// the program is built (RAVU_ANALYTICS_KEY, RAVU_ANALYTICS_HOST). An empty key records
// diagnostics only and uploads nothing.
struct RavuTelemetryDefaults {
    static std::string postHogAPIKey();
    static std::string postHogHost();
};

}  // namespace ravu
