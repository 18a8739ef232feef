#pragma once

#include <filesystem>

#include "companion/voice/polish/LlamaPolishPrompt.h"
#include "testing/TinyChatModel.h"

namespace ravu::testing {

// A tiny chat model whose tokenizer was trained on the polish prompt.
inline std::filesystem::path polishModel(const TinyChatModelSpec& spec = {}) {
    return tinyChatModel(LlamaPolishPrompt::staticPrefix(), spec);
}

}  // namespace ravu::testing
