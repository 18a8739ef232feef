#pragma once

#include <memory>

#include "companion/voice/DictationEngine.h"

namespace ravu {

// The dictation engine of the running companion: whisper.cpp with the models in the support
// folder's "Ravu/Models", and this system's (absent) speech analyzer and language model.
std::unique_ptr<DictationEngine> makeDictationEngine();

}  // namespace ravu
