#include "platform/FreedMemory.h"

// The C library's own header also says which C library this is (__GLIBC__).
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace ravu::platform {

void returnFreedMemoryToSystem() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace ravu::platform
