#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/support/JsonCoding.h"

namespace ravu::testing {

// The error that decoding `text` as T throws; a test failure when it decodes.
template <class T>
DecodingError decodeFailure(std::string_view text) {
    try {
        (void)decodeJsonText<T>(text);
    } catch (const DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded: " << text;
    return DecodingError(DecodingErrorKind::dataCorrupted, CodingPath{}, "");
}

inline std::string joinedPath(const DecodingError& error) {
    std::string joined;
    for (const auto& component : error.codingPath()) joined += (joined.empty() ? "" : "/") + component;
    return joined;
}

// Encodes `value` and parses the text back, so tests compare JSON values rather than bytes.
template <class T>
JsonValue encodedJson(const T& value) {
    return JsonValue::parse(encodeJsonText(value));
}

}  // namespace ravu::testing
