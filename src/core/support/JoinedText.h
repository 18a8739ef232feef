#pragma once

#include <string>
#include <string_view>

namespace ravu {

// The parts one after the other with `separator` between each two.
template <class Parts>
std::string joined(const Parts& parts, std::string_view separator) {
    std::string text;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) text += separator;
        text += part;
        first = false;
    }
    return text;
}

}  // namespace ravu
