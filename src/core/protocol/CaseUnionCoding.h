#pragma once

// The JSON form shared by the control and the pairing messages: a std::variant of case structs,
// each naming itself in `kName`, coded as {"<kName>": <case object>}. The case object is
// {"_0": payload} for a case with a `payload`, {"sessionID": id} for one with a `sessionID` and
// {} for the others; members of it that the case does not use are ignored.

#include <array>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu::case_union {

template <class Case>
concept CarriesPayload = requires(Case c) {
    c.payload;
};

template <class Case>
concept CarriesSessionID = requires(Case c) {
    c.sessionID;
};

// The case names in alternative order.
template <class Variant>
inline constexpr auto kCaseNames = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{std::variant_alternative_t<I, Variant>::kName...};
}
(std::make_index_sequence<std::variant_size_v<Variant>>{});

template <class Case>
JsonValue encodeCaseObject(const Case& message) {
    if constexpr (CarriesPayload<Case>) {
        return JsonObjectWriter().field("_0", message.payload).take();
    } else if constexpr (CarriesSessionID<Case>) {
        return JsonObjectWriter().field("sessionID", message.sessionID).take();
    } else {
        return JsonValue::object();
    }
}

template <class Message, class Case>
Message decodeCase(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    if constexpr (CarriesPayload<Case>) {
        return Case{reader.required<decltype(Case::payload)>("_0")};
    } else if constexpr (CarriesSessionID<Case>) {
        return Case{reader.required<Uuid>("sessionID")};
    } else {
        return Case{};
    }
}

template <class Variant>
JsonValue encode(const Variant& message) {
    return std::visit(
        [](const auto& alternative) {
            using Case = std::remove_cvref_t<decltype(alternative)>;
            return encodeUnionCase(Case::kName, encodeCaseObject(alternative));
        },
        message);
}

// `Message` is the type the callers hold, made from any alternative of `Variant`.
template <class Message, class Variant>
Message decode(const JsonValue& value, const CodingPath& path) {
    using CaseDecoder = Message (*)(const JsonValue&, const CodingPath&);
    static constexpr auto kDecoders = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<CaseDecoder, sizeof...(I)>{&decodeCase<Message, std::variant_alternative_t<I, Variant>>...};
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
    const auto member = readUnionMember(value, path, kCaseNames<Variant>);
    return kDecoders[member.caseIndex](member.value, path.key(member.caseName));
}

}  // namespace ravu::case_union
