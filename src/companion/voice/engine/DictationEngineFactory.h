#pragma once

#include <memory>

#include "companion/voice/engine/DictationEngine.h"

namespace ravu {

class PreferencesStore;
namespace platform {
class AccessProbe;
class Workspace;
}  // namespace platform

// The dictation engine of the running companion: whisper.cpp with the models in the support
// folder's "Ravu/Models", the local polisher, and this system's (absent) speech analyzer and
// language model.
std::unique_ptr<DictationEngine> makeDictationEngine(PreferencesStore& preferences, platform::Workspace& workspace,
                                                     platform::AccessProbe& access);

}  // namespace ravu
