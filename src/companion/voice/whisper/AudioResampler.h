#pragma once

#include <span>
#include <vector>

#include "platform/PlatformResult.h"

namespace ravu {

// Mono float audio from `fromRate` to `toRate` (both 1 to 384,000 Hz) through libswresample,
// filter tail included. Equal rates give the samples unchanged.
platform::Result<std::vector<float>> resampleMono(std::span<const float> samples, int fromRate, int toRate);

}  // namespace ravu
