#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/Bytes.h"

namespace ravu {

// Standard base64 (RFC 4648 alphabet with "+" and "/"), always padded with "=".
std::string base64Encode(ByteView bytes);

// Strict: padding required, no whitespace or other characters, non-zero trailing bits refused.
std::optional<Bytes> base64Decode(std::string_view text);

// base64url ("-" and "_") without "=" padding.
std::string base64UrlEncodeUnpadded(ByteView bytes);

}  // namespace ravu
