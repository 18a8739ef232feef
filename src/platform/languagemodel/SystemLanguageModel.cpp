#include "platform/languagemodel/SystemLanguageModel.h"

namespace ravu::platform {
namespace {

class AbsentSystemLanguageModel final : public SystemLanguageModel {
public:
    Availability availability() const override { return Availability::deviceNotEligible; }
    Result<std::string> respond(const std::string&, const std::string&) override {
        return PlatformError{0, "This system has no on-device language model."};
    }
};

}  // namespace

std::unique_ptr<SystemLanguageModel> makeSystemLanguageModel() { return std::make_unique<AbsentSystemLanguageModel>(); }

}  // namespace ravu::platform
