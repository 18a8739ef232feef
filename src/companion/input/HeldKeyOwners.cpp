/*
 * Keeps a key down while at least one owner wants it, so that two owners of one key do not release
 * it under each other. The class only does the bookkeeping: the returned booleans tell the caller
 * when the key's state really changes.
 */
#include "companion/input/HeldKeyOwners.h"

namespace ravu {

bool HeldKeyOwners::isHeldBy(std::string_view name, std::string_view owner) const {
    const auto held = m_held.find(name);
    return held != m_held.end() && held->second.owners.contains(owner);
}

bool HeldKeyOwners::press(const MacKey& key, const std::string& owner) {
    // An existing entry is left as it is, so only the first owner gets true; the same owner
    // pressing twice counts once.
    const auto [held, added] = m_held.try_emplace(key.name, Held{key, {}});
    held->second.owners.insert(owner);
    return added;
}

bool HeldKeyOwners::release(std::string_view name, std::string_view owner) {
    const auto held = m_held.find(name);
    if (held == m_held.end()) return false;
    const auto entry = held->second.owners.find(owner);
    if (entry == held->second.owners.end()) return false;
    held->second.owners.erase(entry);
    // With owners A and B, releasing A returns false and releasing B returns true. The entry is
    // erased with its last owner, because isHeld() tests only for its presence.
    if (!held->second.owners.empty()) return false;
    m_held.erase(held);
    return true;
}

bool HeldKeyOwners::forget(std::string_view name) {
    const auto held = m_held.find(name);
    if (held == m_held.end()) return false;
    m_held.erase(held);
    return true;
}

std::vector<MacKey> HeldKeyOwners::keys() const {
    std::vector<MacKey> keys;
    for (const auto& [name, held] : m_held) keys.push_back(held.key);
    return keys;
}

std::vector<MacKey> HeldKeyOwners::keysHeldBy(std::string_view owner) const {
    std::vector<MacKey> keys;
    for (const auto& [name, held] : m_held) {
        if (held.owners.contains(owner)) keys.push_back(held.key);
    }
    return keys;
}

std::vector<KeyModifier> HeldKeyOwners::modifiers() const {
    std::vector<KeyModifier> modifiers;
    for (const auto& [name, held] : m_held) {
        if (held.key.modifier) modifiers.push_back(*held.key.modifier);
    }
    return modifiers;
}

}  // namespace ravu
