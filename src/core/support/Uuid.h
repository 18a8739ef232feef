#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ravu {

// A 128-bit identifier. Written as 8-4-4-4-12 upper-case hexadecimal; read in either case.
class Uuid {
public:
    using Storage = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    explicit constexpr Uuid(const Storage& bytes) : m_bytes(bytes) {}

    // A fresh random (version 4) identifier.
    static Uuid random();
    // Only the 36-character hyphenated form; hexadecimal digits in any letter case.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const Storage& bytes() const { return m_bytes; }

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Storage m_bytes{};
};

}  // namespace ravu

template <>
struct std::hash<ravu::Uuid> {
    std::size_t operator()(const ravu::Uuid& uuid) const noexcept {
        std::size_t hash = 0;
        for (const auto byte : uuid.bytes()) hash = hash * 131 + byte;
        return hash;
    }
};
