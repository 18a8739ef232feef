#include "core/support/SystemRandom.h"

#include <sys/mman.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

namespace {

// One page, so that the kernel can wipe it in a forked child: the count of unread bytes lives in
// the page too and reads 0 there, so the child's first draw refills from the kernel.
struct PoolPage {
    static constexpr std::size_t kSize = 4096;
    std::size_t unread;
    std::uint8_t bytes[kSize - sizeof(std::size_t)];
};
static_assert(sizeof(PoolPage) == PoolPage::kSize);

class ThreadRandomPool {
public:
    ThreadRandomPool() {
        void* memory = ::mmap(nullptr, sizeof(PoolPage), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        if (::madvise(memory, sizeof(PoolPage), MADV_WIPEONFORK) != 0) {
            ::munmap(memory, sizeof(PoolPage));
            return;
        }
        (void)::madvise(memory, sizeof(PoolPage), MADV_DONTDUMP);  // nor in a core file
        m_page = static_cast<PoolPage*>(memory);                   // zero-filled: nothing unread
    }
    ~ThreadRandomPool() {
        if (!m_page) return;
        ::explicit_bzero(m_page, sizeof(PoolPage));
        ::munmap(m_page, sizeof(PoolPage));
    }
    ThreadRandomPool(const ThreadRandomPool&) = delete;
    ThreadRandomPool& operator=(const ThreadRandomPool&) = delete;

    void draw(std::span<std::uint8_t> out) {
        // A large draw would empty the pool at once; it costs the kernel call anyway.
        if (!m_page || out.size() > sizeof(m_page->bytes) / 8) return fillSystemRandom(out);
        if (m_page->unread < out.size()) {
            fillSystemRandom(m_page->bytes);
            m_page->unread = sizeof(m_page->bytes);
        }
        std::uint8_t* taken = m_page->bytes + m_page->unread - out.size();
        std::memcpy(out.data(), taken, out.size());
        ::explicit_bzero(taken, out.size());
        m_page->unread -= out.size();
    }

private:
    PoolPage* m_page = nullptr;
};

}  // namespace

void fillPooledRandom(std::span<std::uint8_t> out) {
    thread_local ThreadRandomPool pool;
    pool.draw(out);
}

}  // namespace ravu
