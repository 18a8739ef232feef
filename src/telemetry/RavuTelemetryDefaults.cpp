/*
 * Returns the analytics key and host compiled in through two macros.
 */
#include "telemetry/RavuTelemetryDefaults.h"

namespace ravu {

std::string RavuTelemetryDefaults::postHogAPIKey() { return RAVU_ANALYTICS_KEY; }
std::string RavuTelemetryDefaults::postHogHost() { return RAVU_ANALYTICS_HOST; }

}  // namespace ravu
