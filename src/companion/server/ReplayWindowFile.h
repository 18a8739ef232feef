#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "companion/server/NonceReplayGuard.h"
#include "core/support/Bytes.h"

namespace ravu {

// The replay window on disk, "replay-window.bin" beside the identity: an 8-byte magic, a
// fingerprint of the pairing secret the nonces were accepted under (so a window kept from
// another secret is never used), then the nonces, 12 bytes each, oldest first.
//
// New nonces are appended as whole records; a record cut short by a crash is ignored when read
// and cut off before the next append. Once the file holds twice the window, it is replaced
// atomically by the window alone. Created owner-only (0600). Blocking: call it off the main
// thread, except to load at start.
class ReplayWindowFile {
public:
    static constexpr const char* kFileName = "replay-window.bin";
    using Fingerprint = std::array<std::uint8_t, 32>;

    // Derived from the secret one way: the file tells nothing about it.
    static Fingerprint fingerprintOf(ByteView secret);

    ReplayWindowFile(std::filesystem::path path, std::size_t capacity);

    // The last `capacity` nonces saved under `fingerprint`, oldest first; none when the file is
    // missing, damaged or from another secret.
    std::vector<NonceReplayGuard::Nonce> load(const Fingerprint& fingerprint) const;
    // Adds the nonces after those already saved; a file from another secret is started afresh.
    std::error_code append(const Fingerprint& fingerprint, const std::vector<NonceReplayGuard::Nonce>& nonces);
    std::error_code remove();

    const std::filesystem::path& path() const { return m_path; }

private:
    int openForAppending(const Fingerprint& fingerprint) const;
    std::error_code startAfresh(const Fingerprint& fingerprint) const;
    std::error_code compact(const Fingerprint& fingerprint) const;

    const std::filesystem::path m_path;
    const std::size_t m_capacity;
};

}  // namespace ravu
