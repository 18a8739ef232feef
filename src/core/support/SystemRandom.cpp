#include "core/support/SystemRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace ravu {

void fillSystemRandom(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace ravu
