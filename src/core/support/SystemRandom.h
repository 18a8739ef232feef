#pragma once

#include <cstdint>
#include <span>

namespace ravu {

// Fills `out` from the kernel's random source (getrandom). Aborts the process if the kernel
// cannot deliver: continuing with predictable keys or identifiers would be worse.
void fillSystemRandom(std::span<std::uint8_t> out);

// The same kernel random bytes, for small draws made often (nonces): taken from this thread's
// pool, which one getrandom call refills 4 KiB at a time. Every byte is handed out once and wiped
// from the pool as it goes. The pool's page is wiped when the process forks, so a child never
// hands out what its parent will; where that cannot be arranged, draws go to the kernel directly.
void fillPooledRandom(std::span<std::uint8_t> out);

}  // namespace ravu
