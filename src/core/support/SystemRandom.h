#pragma once

#include <cstdint>
#include <span>

namespace ravu {

// Fills `out` from the kernel's random source (getrandom). Aborts the process if the kernel
// cannot deliver: continuing with predictable keys or identifiers would be worse.
void fillSystemRandom(std::span<std::uint8_t> out);

}  // namespace ravu
