#pragma once

#include <memory>
#include <string>

#include "platform/PlatformResult.h"

namespace ravu::platform {

// The desktop's own on-device language model, where the system has one. Linux desktops have
// none: the backend made here reports the device as not eligible, and the polish stage keeps
// the rule-based result.
class SystemLanguageModel {
public:
    enum class Availability {
        available,
        deviceNotEligible,
        appleIntelligenceNotEnabled,  // the system has the model, the user has not switched it on
        modelNotReady,                // still being downloaded or prepared by the system
    };

    virtual ~SystemLanguageModel() = default;

    virtual Availability availability() const = 0;

    // One answer of a fresh session with `instructions` to `prompt`, with the system's default
    // generation options. Blocks until answered; never called on the main thread.
    virtual Result<std::string> respond(const std::string& instructions, const std::string& prompt) = 0;
};

std::unique_ptr<SystemLanguageModel> makeSystemLanguageModel();

}  // namespace ravu::platform
