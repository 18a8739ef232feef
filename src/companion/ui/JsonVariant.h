#pragma once

#include <QVariant>
#include <optional>

#include "core/support/JsonCoding.h"

namespace ravu::ui {

// JSON values as QML sees them and back: booleans, numbers, strings and arrays of them.
// Objects, null and numbers that are not finite have no counterpart and give nothing.
QVariant variantFromJson(const JsonValue& value);
std::optional<JsonValue> jsonFromVariant(const QVariant& value);

}  // namespace ravu::ui
