/*
 * Converts between JSON values and the variants QML works with, recursing into arrays. The two
 * directions treat a value without a counterpart differently. Reading gives an invalid variant in
 * its place, even inside a list, while writing gives up on the whole value.
 */
#include "companion/ui/JsonVariant.h"

#include <QJSValue>
#include <QVariantList>
#include <cmath>

namespace ravu::ui {

QVariant variantFromJson(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::value_t::boolean:
            return value.get<bool>();
        case JsonValue::value_t::number_integer:
            return QVariant::fromValue(value.get<qlonglong>());
        // Unsigned numbers keep their own type, since those above the signed 64-bit maximum would
        // not fit a qlonglong.
        case JsonValue::value_t::number_unsigned:
            return QVariant::fromValue(value.get<qulonglong>());
        case JsonValue::value_t::number_float:
            return value.get<double>();
        case JsonValue::value_t::string:
            return QString::fromStdString(value.get<std::string>());
        case JsonValue::value_t::array: {
            QVariantList list;
            // An element without a counterpart still takes its place: [1, null] becomes a list of
            // two whose second entry is invalid, so indexes keep matching.
            for (const JsonValue& element : value) list.append(variantFromJson(element));
            return list;
        }
        default:
            return {};
    }
}

std::optional<JsonValue> jsonFromVariant(const QVariant& value) {
    // A value written from QML may still be wrapped as a script value.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return jsonFromVariant(value.value<QJSValue>().toVariant());
    // Goes by the exact type held, so no text is parsed: the string "5" stays a string and does
    // not become a number.
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return JsonValue(value.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
            return JsonValue(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return JsonValue(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            if (!std::isfinite(number)) return std::nullopt;
            return JsonValue(number);
        }
        case QMetaType::QString:
            return JsonValue(value.toString().toStdString());
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            JsonValue array = JsonValue::array();
            for (const QVariant& element : value.toList()) {
                auto converted = jsonFromVariant(element);
                // One element that cannot be converted refuses the whole list, instead of giving a
                // shorter one with shifted positions.
                if (!converted) return std::nullopt;
                array.push_back(std::move(*converted));
            }
            return array;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace ravu::ui
