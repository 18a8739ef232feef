#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ravu {

// Enumerations coded as strings equal to their case names. Specialise EnumNames<E> with the raw
// strings in declaration order; the enumerators must be 0, 1, 2, ... in that same order.
template <class E>
struct EnumNames;

template <class E>
concept StringEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names.size();
};

template <StringEnum E>
constexpr std::string_view rawValue(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// Exact, case-sensitive match; absent for any other string.
template <StringEnum E>
constexpr std::optional<E> enumFromRaw(std::string_view raw) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == raw) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <StringEnum E>
constexpr auto allCases() {
    std::array<E, EnumNames<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

}  // namespace ravu
