#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ravu {

// The user's preferences: one JSON object of key/value pairs in one file, read once when the
// store is made and written back atomically after every change. Safe to use from any thread.
// Getters are strict: a value stored with another JSON type reads as absent, so callers apply
// their own defaults. A missing file gives an empty store; so does a damaged one (not a JSON
// object, or nested more than 64 levels deep), which is renamed to "<file>.damaged" first.
class PreferencesStore {
public:
    explicit PreferencesStore(std::filesystem::path file);

    // "$XDG_CONFIG_HOME/Ravu/defaults.json" (or below ~/.config); absent without a home folder.
    static std::optional<std::filesystem::path> defaultFile();

    bool contains(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> intValue(std::string_view key) const;  // JSON integers only
    std::optional<double> doubleValue(std::string_view key) const;     // any JSON number
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<nlohmann::json> jsonValue(std::string_view key) const;

    // Each setter stores the value in memory and saves the file, unless the file holds that value
    // already. The value stays in memory even when saving fails; the error is returned for
    // callers that care, and the next setter saves again. Values without a JSON form
    // (text that is not UTF-8, a double that is not finite) or nested too deep to load again are
    // refused and not stored.
    std::error_code setBool(std::string_view key, bool value);
    std::error_code setInt(std::string_view key, std::int64_t value);
    std::error_code setDouble(std::string_view key, double value);
    std::error_code setString(std::string_view key, std::string_view value);
    std::error_code setJson(std::string_view key, const nlohmann::json& value);
    std::error_code remove(std::string_view key);

    const std::filesystem::path& file() const { return m_file; }

private:
    const nlohmann::json* find(std::string_view key) const;  // caller holds m_mutex
    std::error_code store(std::string_view key, nlohmann::json value);
    std::error_code saveLocked();

    const std::filesystem::path m_file;
    mutable std::mutex m_mutex;  // guards m_values; held while saving so saves land in order
    nlohmann::json m_values = nlohmann::json::object();
    bool m_unsaved = false;  // the last save failed: the file lags behind m_values
};

}  // namespace ravu
