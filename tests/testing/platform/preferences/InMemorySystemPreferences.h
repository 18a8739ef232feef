#pragma once

#include <map>
#include <string>

#include "platform/preferences/SystemPreferences.h"

namespace ravu::platform {

// Domains given by the caller, read back as given: the source for tests.
class InMemorySystemPreferences final : public SystemPreferences {
public:
    void setGlobalDomain(nlohmann::json domain) { m_global = std::move(domain); }
    void setPersistentDomain(std::string name, nlohmann::json domain) {
        m_domains[std::move(name)] = std::move(domain);
    }

    nlohmann::json globalDomain() const override { return m_global; }
    nlohmann::json persistentDomain(std::string_view name) const override {
        const auto it = m_domains.find(name);
        return it == m_domains.end() ? nlohmann::json::object() : it->second;
    }

private:
    nlohmann::json m_global = nlohmann::json::object();
    std::map<std::string, nlohmann::json, std::less<>> m_domains;
};

}  // namespace ravu::platform
