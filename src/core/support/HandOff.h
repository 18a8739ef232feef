#pragma once

// Tells ThreadSanitizer of an ordering between two threads that it cannot see itself, because the
// hand-off goes through a library that is not built with it (Qt's event queues and futex-based
// mutexes): everything the releasing thread did before release(token) happens before what the
// acquiring thread does after acquire(token). Compiles to nothing in every other build.

#if defined(__SANITIZE_THREAD__)
#define RAVU_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RAVU_THREAD_SANITIZER 1
#endif
#endif

#ifdef RAVU_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ravu::handoff {

inline void release([[maybe_unused]] const void* token) {
#ifdef RAVU_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void acquire([[maybe_unused]] const void* token) {
#ifdef RAVU_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace ravu::handoff
