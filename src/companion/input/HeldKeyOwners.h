#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "companion/input/KeyCodeMap.h"

namespace ravu {

// Which keys are held down and for whom: each held key has the owners (a session, a chord, a
// dictation hold) that pressed it and have not let it go. A key is down exactly while it has an
// owner. Keys are looked up by their lower-case names.
class HeldKeyOwners {
public:
    bool empty() const { return m_held.empty(); }
    bool isHeld(std::string_view name) const { return m_held.find(name) != m_held.end(); }
    bool isHeldBy(std::string_view name, std::string_view owner) const;

    // Adds `owner` to the key's owners; true when the key was not held and goes down now.
    bool press(const MacKey& key, const std::string& owner);
    // Takes `owner` off the key's owners; true when it was the last one and the key goes up now.
    // An owner that does not hold the key changes nothing.
    bool release(std::string_view name, std::string_view owner);
    // Drops the key with all its owners; true when it was held.
    bool forget(std::string_view name);

    // The held keys in name order: all of them, or those `owner` holds.
    std::vector<MacKey> keys() const;
    std::vector<MacKey> keysHeldBy(std::string_view owner) const;
    // One modifier per held modifier key, so both sides of a modifier held give it twice.
    std::vector<KeyModifier> modifiers() const;

private:
    struct Held {
        MacKey key;
        std::set<std::string, std::less<>> owners;
    };
    std::map<std::string, Held, std::less<>> m_held;
};

}  // namespace ravu
