#pragma once

namespace ravu::platform {

// Hands the allocator's free pages back to the system, for after a large part of the heap was let
// go at once (a closed window). The allocator keeps them otherwise, for the process's next use.
void returnFreedMemoryToSystem();

}  // namespace ravu::platform
