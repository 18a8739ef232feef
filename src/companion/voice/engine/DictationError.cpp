/*
 * Maps each dictation failure to a code and a text for the user: EAGAIN marks a download in
 * progress, whose percentage only that text uses.
 */
#include "companion/voice/engine/DictationError.h"

#include <cerrno>

namespace ravu {

platform::PlatformError dictationFailure(DictationError error, int percent) {
    switch (error) {
        case DictationError::modelUnavailable:
            return {1, "Speech model could not be initialized. Check internet connection on first Whisper download."};
        case DictationError::modelDownloading:
            return {EAGAIN,
                    "Downloading the speech model (" + std::to_string(percent) + "%). Try again when it is ready."};
    }
    return {};
}

}  // namespace ravu
