#include "companion/input/HeldKeyOwners.h"

#include "companion/input/KeyCodeMap.h"

namespace ravu {

bool HeldKeyOwners::isHeldBy(std::string_view name, std::string_view owner) const {
    const auto held = m_owners.find(name);
    return held != m_owners.end() && held->second.contains(owner);
}

bool HeldKeyOwners::press(const std::string& name, const std::string& owner) {
    const auto [held, added] = m_owners.try_emplace(name);
    held->second.insert(owner);
    return added;
}

bool HeldKeyOwners::release(std::string_view name, std::string_view owner) {
    const auto held = m_owners.find(name);
    if (held == m_owners.end()) return false;
    const auto entry = held->second.find(owner);
    if (entry == held->second.end()) return false;
    held->second.erase(entry);
    if (!held->second.empty()) return false;
    m_owners.erase(held);
    return true;
}

bool HeldKeyOwners::forget(std::string_view name) {
    const auto held = m_owners.find(name);
    if (held == m_owners.end()) return false;
    m_owners.erase(held);
    return true;
}

std::vector<std::string> HeldKeyOwners::keys() const {
    std::vector<std::string> names;
    for (const auto& [name, owners] : m_owners) names.push_back(name);
    return names;
}

std::vector<std::string> HeldKeyOwners::keysHeldBy(std::string_view owner) const {
    std::vector<std::string> names;
    for (const auto& [name, owners] : m_owners) {
        if (owners.contains(owner)) names.push_back(name);
    }
    return names;
}

std::vector<KeyModifier> HeldKeyOwners::modifiers() const {
    std::vector<KeyModifier> modifiers;
    for (const auto& [name, owners] : m_owners) {
        if (const auto modifier = KeyCodeMap::modifier(name)) modifiers.push_back(*modifier);
    }
    return modifiers;
}

}  // namespace ravu
