#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/ControlEnums.h"

namespace ravu {

// One key of the table, as a lookup by name found it.
struct MacKey {
    std::string name;  // lower-case
    std::uint16_t code = 0;
    // Set for the keys that change modifier flags (Caps Lock is not one of them).
    std::optional<KeyModifier> modifier;
    friend bool operator==(const MacKey&, const MacKey&) = default;
};

// The key names of the wire and what they stand for: Mac virtual key codes and event flags.
// Every lookup lower-cases the name first; a name outside the table names no key.
struct KeyCodeMap {
    // Lower-case key name to Mac virtual key code.
    static const std::map<std::string, std::uint16_t, std::less<>>& codes();
    // Codes whose events carry the secondary-function (fn) flag.
    static const std::set<std::uint16_t>& fnCodes();
    // Codes whose events carry the numeric-pad flag as well.
    static const std::set<std::uint16_t>& numpadCodes();
    // The key a name in any letter case names: where a name from outside is lower-cased, once.
    static std::optional<MacKey> key(std::string_view keyName);
    // The modifier a modifier key name stands for, either side's; none for every other name.
    static std::optional<KeyModifier> modifier(std::string_view keyName);
    // The flag a modifier key name sets; none for every other name.
    static std::optional<std::uint64_t> flag(std::string_view keyName);
    // The code of a key name in any letter case.
    static std::optional<std::uint16_t> code(std::string_view keyName);

    static std::uint64_t flag(KeyModifier modifier);
    // The OR of the modifiers' flags; 0 for none.
    static std::uint64_t flags(const std::vector<KeyModifier>& modifiers);
    // A modifier's key name ("command", "shift", "option", "control", "fn").
    static std::string_view keyName(KeyModifier modifier) { return rawValue(modifier); }
};

}  // namespace ravu
