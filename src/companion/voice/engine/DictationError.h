#pragma once

#include <string>

#include "platform/PlatformResult.h"

namespace ravu {

enum class DictationError { modelUnavailable, modelDownloading };

// The failure a transcription reports for `error`, with its text for people; `percent` is the
// share of the model downloaded so far.
platform::PlatformError dictationFailure(DictationError error, int percent = 0);

}  // namespace ravu
