#pragma once

#include "core/support/Bytes.h"
#include "core/support/SymmetricKey.h"

namespace ravu {

// HKDF (RFC 5869) over SHA-256: extract with `salt`, then expand with `info` to `length` bytes.
Bytes hkdfSha256(ByteView inputKey, ByteView salt, ByteView info, std::size_t length);

// The same, giving a 256-bit symmetric key.
SymmetricKey hkdfSha256Key(ByteView inputKey, ByteView salt, ByteView info);

}  // namespace ravu
