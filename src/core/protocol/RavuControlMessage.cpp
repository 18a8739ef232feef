#include "core/protocol/RavuControlMessage.h"

#include <array>
#include <utility>

namespace ravu {

namespace {

template <class Case>
concept CarriesPayload = requires(Case c) {
    c.payload;
};

template <class Case>
concept CarriesSessionID = requires(Case c) {
    c.sessionID;
};

constexpr std::size_t kCaseCount = std::variant_size_v<RavuControlMessageVariant>;

template <std::size_t... I>
constexpr std::array<std::string_view, kCaseCount> caseNamesOf(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, RavuControlMessageVariant>::kName...};
}

constexpr auto kCaseNames = caseNamesOf(std::make_index_sequence<kCaseCount>{});

// The case's object: {"_0": payload}, {"sessionID": id} or {} for the cases without payload.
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

// Members of the case's object that the case does not use are ignored.
template <class Case>
RavuControlMessage decodeCase(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    if constexpr (CarriesPayload<Case>) {
        return Case{reader.required<decltype(Case::payload)>("_0")};
    } else if constexpr (CarriesSessionID<Case>) {
        return Case{reader.required<Uuid>("sessionID")};
    } else {
        return Case{};
    }
}

using CaseDecoder = RavuControlMessage (*)(const JsonValue&, const CodingPath&);

template <std::size_t... I>
constexpr std::array<CaseDecoder, kCaseCount> caseDecodersOf(std::index_sequence<I...>) {
    return {&decodeCase<std::variant_alternative_t<I, RavuControlMessageVariant>>...};
}

constexpr auto kCaseDecoders = caseDecodersOf(std::make_index_sequence<kCaseCount>{});

}  // namespace

std::string_view caseName(const RavuControlMessage& message) { return kCaseNames[message.index()]; }

JsonValue JsonCoder<RavuControlMessage>::encode(const RavuControlMessage& message) {
    return std::visit(
        [](const auto& payload) {
            using Case = std::remove_cvref_t<decltype(payload)>;
            return encodeUnionCase(Case::kName, encodeCaseObject(payload));
        },
        message.asVariant());
}

RavuControlMessage JsonCoder<RavuControlMessage>::decode(const JsonValue& value, const CodingPath& path) {
    if (!value.is_object()) throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kWrongType);
    const auto member = readUnionMember(value, path, kCaseNames);
    return kCaseDecoders[member.caseIndex](member.value, path.key(member.caseName));
}

std::string encodeControlMessage(const RavuControlMessage& message) { return encodeJsonText(message); }

RavuControlMessage decodeControlMessage(std::string_view jsonText) {
    return decodeJsonText<RavuControlMessage>(jsonText);
}

}  // namespace ravu
