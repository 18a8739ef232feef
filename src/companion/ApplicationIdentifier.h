#pragma once

namespace ravu {

// The application identifier; its reverse-domain prefix names worker threads and error domains.
inline constexpr const char* kApplicationIdentifier = "com.ravu.companion";
inline constexpr const char* kReverseDomainPrefix = "com.ravu";

}  // namespace ravu
