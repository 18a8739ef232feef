#pragma once

#include <string>

#include "platform/PlatformResult.h"

namespace ravu {

enum class DictationError { modelUnavailable };

// The failure a transcription reports for `error`, with its text for people.
platform::PlatformError dictationFailure(DictationError error);

}  // namespace ravu
