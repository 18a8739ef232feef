/*
 * Codes the control-channel messages as JSON by handing their plain std::variant base to the
 * shared case_union templates.
 */
#include "core/protocol/RavuControlMessage.h"

#include "core/protocol/CaseUnionCoding.h"

namespace ravu {

std::string_view caseName(const RavuControlMessage& message) {
    // The active alternative's index selects the name, so the table must follow the variant's
    // order.
    return case_union::kCaseNames<RavuControlMessageVariant>[message.index()];
}

JsonValue JsonCoder<RavuControlMessage>::encode(const RavuControlMessage& message) {
    return case_union::encode(message.asVariant());
}

RavuControlMessage JsonCoder<RavuControlMessage>::decode(const JsonValue& value, const CodingPath& path) {
    // Arrays, strings and null stop here, so the case decoder below is handed only objects.
    if (!value.is_object()) throwDecoding(DecodingErrorKind::typeMismatch, path, coding_text::kWrongType);
    return case_union::decode<RavuControlMessage, RavuControlMessageVariant>(value, path);
}

std::string encodeControlMessage(const RavuControlMessage& message) { return encodeJsonText(message); }

RavuControlMessage decodeControlMessage(std::string_view jsonText) {
    return decodeJsonText<RavuControlMessage>(jsonText);
}

}  // namespace ravu
