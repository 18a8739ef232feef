/*
 * Hands out the hub's base address, fixed at build time.
 */
#include "companion/voice/models/ModelHub.h"

namespace ravu {

std::string_view modelHubBaseUrl() { return RAVU_MODEL_HUB_URL; }

}  // namespace ravu
