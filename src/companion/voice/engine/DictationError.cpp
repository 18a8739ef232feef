#include "companion/voice/engine/DictationError.h"

namespace ravu {

platform::PlatformError dictationFailure(DictationError error) {
    switch (error) {
        case DictationError::modelUnavailable:
            return {1, "Speech model could not be initialized. Check internet connection on first Whisper download."};
    }
    return {};
}

}  // namespace ravu
