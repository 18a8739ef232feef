#include "companion/input/KeyCodeMap.h"

#include "core/support/UnicodeText.h"
#include "platform/events/HostEvents.h"

namespace ravu {

namespace flagBits = platform::EventFlags;

namespace {

std::optional<KeyModifier> modifierOfKeyName(std::string_view lowerCaseName) {
    if (lowerCaseName == "command" || lowerCaseName == "right_command") return KeyModifier::command;
    if (lowerCaseName == "shift") return KeyModifier::shift;
    if (lowerCaseName == "option" || lowerCaseName == "right_option") return KeyModifier::option;
    if (lowerCaseName == "control" || lowerCaseName == "right_control") return KeyModifier::control;
    if (lowerCaseName == "fn") return KeyModifier::fn;
    return std::nullopt;
}

}  // namespace

const std::map<std::string, std::uint16_t, std::less<>>& KeyCodeMap::codes() {
    static const std::map<std::string, std::uint16_t, std::less<>> table = {
        {"return", 36},
        {"esc", 53},
        {"escape", 53},
        {"space", 49},
        {"tab", 48},
        {"delete", 51},
        {"backspace", 51},
        {"forward_delete", 117},
        {"left", 123},
        {"right", 124},
        {"down", 125},
        {"up", 126},
        {"home", 115},
        {"end", 119},
        {"page_up", 116},
        {"page_down", 121},
        {"a", 0},
        {"s", 1},
        {"d", 2},
        {"f", 3},
        {"h", 4},
        {"g", 5},
        {"z", 6},
        {"x", 7},
        {"c", 8},
        {"v", 9},
        {"b", 11},
        {"q", 12},
        {"w", 13},
        {"e", 14},
        {"r", 15},
        {"y", 16},
        {"t", 17},
        {"o", 31},
        {"u", 32},
        {"i", 34},
        {"p", 35},
        {"l", 37},
        {"j", 38},
        {"k", 40},
        {"n", 45},
        {"m", 46},
        {"1", 18},
        {"2", 19},
        {"3", 20},
        {"4", 21},
        {"5", 23},
        {"6", 22},
        {"7", 26},
        {"8", 28},
        {"9", 25},
        {"0", 29},
        {"grave", 50},
        {"minus", 27},
        {"equal", 24},
        {"lbracket", 33},
        {"rbracket", 30},
        {"backslash", 42},
        {"semicolon", 41},
        {"quote", 39},
        {"comma", 43},
        {"period", 47},
        {"slash", 44},
        {"f1", 122},
        {"f2", 120},
        {"f3", 99},
        {"f4", 118},
        {"f5", 96},
        {"f6", 97},
        {"f7", 98},
        {"f8", 100},
        {"f9", 101},
        {"f10", 109},
        {"f11", 103},
        {"f12", 111},
        {"f13", 105},
        {"f14", 107},
        {"f15", 113},
        {"f16", 106},
        {"f17", 64},
        {"f18", 79},
        {"f19", 80},
        {"fn", 63},
        {"control", 59},
        {"option", 58},
        {"command", 55},
        {"shift", 56},
        {"caps_lock", 57},
        {"capslock", 57},
        {"right_option", 61},
        {"right_command", 54},
        {"right_control", 62},
    };
    return table;
}

const std::set<std::uint16_t>& KeyCodeMap::fnCodes() {
    static const std::set<std::uint16_t> codes = {123, 124, 125, 126, 115, 119, 116, 121, 117, 122, 120, 99, 118, 96,
                                                  97,  98,  100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79,  80};
    return codes;
}

const std::set<std::uint16_t>& KeyCodeMap::numpadCodes() {
    static const std::set<std::uint16_t> codes = {123, 124, 125, 126};
    return codes;
}

std::optional<MacKey> KeyCodeMap::key(std::string_view keyName) {
    std::string name = lowercased(keyName);
    const auto found = codes().find(name);
    if (found == codes().end()) return std::nullopt;
    const std::uint16_t code = found->second;
    const std::optional<KeyModifier> keyModifier = modifierOfKeyName(name);
    return MacKey{std::move(name), code, keyModifier};
}

std::optional<KeyModifier> KeyCodeMap::modifier(std::string_view keyName) {
    const auto found = key(keyName);
    return found ? found->modifier : std::nullopt;
}

std::optional<std::uint64_t> KeyCodeMap::flag(std::string_view keyName) {
    const auto keyModifier = modifier(keyName);
    if (!keyModifier) return std::nullopt;
    return flag(*keyModifier);
}

std::optional<std::uint16_t> KeyCodeMap::code(std::string_view keyName) {
    const auto found = key(keyName);
    if (!found) return std::nullopt;
    return found->code;
}

std::uint64_t KeyCodeMap::flag(KeyModifier modifier) {
    switch (modifier) {
        case KeyModifier::command:
            return flagBits::kCommand;
        case KeyModifier::shift:
            return flagBits::kShift;
        case KeyModifier::option:
            return flagBits::kOption;
        case KeyModifier::control:
            return flagBits::kControl;
        case KeyModifier::fn:
            return flagBits::kSecondaryFunction;
    }
    return 0;
}

std::uint64_t KeyCodeMap::flags(const std::vector<KeyModifier>& modifiers) {
    std::uint64_t combined = 0;
    for (const KeyModifier modifier : modifiers) combined |= flag(modifier);
    return combined;
}

}  // namespace ravu
