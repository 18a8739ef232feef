#pragma once

#include <string_view>

namespace ravu {

// The https base address of the public model hub the companion's models come from, without a
// trailing slash: the build setting RAVU_MODEL_HUB_URL.
std::string_view modelHubBaseUrl();

}  // namespace ravu
