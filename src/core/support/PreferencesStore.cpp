/*
 * Keeps one JSON object in memory as the working copy of a preferences file. Getters look a key up
 * under the mutex and hand back a copy if its JSON type fits. The setters all go through store,
 * which checks the value first, then changes the object and has saveLocked rewrite the whole file
 * while the mutex is still held. When a save fails, m_unsaved stays set, so the next store writes
 * again even if its value is unchanged.
 */
#include "core/support/PreferencesStore.h"

#include <cmath>

#include "core/support/AtomicFile.h"
#include "core/support/JsonCoding.h"
#include "core/support/XdgFolders.h"

namespace ravu {
namespace {

// No preference nests this deep; a file that does is damaged or hostile.
constexpr std::size_t kMaxNestingDepth = 64;

// The file's object; empty when it is missing, and when it is damaged, which is then moved aside
// so that the next change does not overwrite what the user may still want back.
nlohmann::json loadObject(const std::filesystem::path& file) {
    const auto text = readWholeFile(file);
    if (!text) return nlohmann::json::object();
    try {
        auto parsed = parseJson(*text, kMaxNestingDepth);
        // Valid JSON that is no object, such as [1], falls through to the same rename as text that
        // fails to parse.
        if (parsed.is_object()) return parsed;
    } catch (const DecodingError&) {
    }
    std::error_code ignored;
    // The suffix is added to the file name itself, so defaults.json becomes defaults.json.damaged
    // in the same folder, replacing an earlier file of that name.
    std::filesystem::rename(file, std::filesystem::path(file) += ".damaged", ignored);
    return nlohmann::json::object();
}

}  // namespace

PreferencesStore::PreferencesStore(std::filesystem::path file) : m_file(std::move(file)) {
    removeStaleTemporaryFiles(m_file, std::filesystem::file_time_type::clock::now() - kTemporaryFileGrace);
    m_values = loadObject(m_file);
}

std::optional<std::filesystem::path> PreferencesStore::defaultFile() {
    const auto base = configHome();
    if (!base) return std::nullopt;
    return *base / "Ravu" / "defaults.json";
}

// The pointer leads into m_values and a later change may invalidate it, so getters copy the value
// before they release the mutex.
const nlohmann::json* PreferencesStore::find(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &*it;
}

bool PreferencesStore::contains(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return find(key) != nullptr;
}

std::optional<bool> PreferencesStore::boolValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto* value = find(key);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> PreferencesStore::intValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    // Must come before the signed read: the library also counts unsigned numbers as integers, and
    // 9223372036854775808 (INT64_MAX + 1) would wrap to a negative value. Here it reads as absent.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    // The parser keeps -0 as a double, which the integer test below would refuse.
    if (isNegativeZero(*value)) return 0;
    if (!value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

// A stored integer is converted, so 80 reads as 80.0; beyond 2^53 the result may be rounded.
std::optional<double> PreferencesStore::doubleValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto* value = find(key);
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::string> PreferencesStore::stringValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto* value = find(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A stored JSON null comes back as a null value, not as absent.
std::optional<nlohmann::json> PreferencesStore::jsonValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    const auto* value = find(key);
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::error_code PreferencesStore::setBool(std::string_view key, bool value) { return store(key, value); }
std::error_code PreferencesStore::setInt(std::string_view key, std::int64_t value) { return store(key, value); }
std::error_code PreferencesStore::setString(std::string_view key, std::string_view value) {
    return store(key, std::string(value));
}
std::error_code PreferencesStore::setJson(std::string_view key, const nlohmann::json& value) {
    return store(key, value);
}

std::error_code PreferencesStore::setDouble(std::string_view key, double value) {
    // JSON has no form for these; storing one would make the whole file unwritable.
    if (!std::isfinite(value)) return std::make_error_code(std::errc::invalid_argument);
    return store(key, value);
}

std::error_code PreferencesStore::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    m_values.erase(it);
    return saveLocked();
}

// A value of 63 levels makes 64 in the file and still loads; one of 64 would make 65, and the next
// start would set the whole file aside as damaged.
std::error_code PreferencesStore::store(std::string_view key, nlohmann::json value) {
    // The object holding the key is one level.
    if (nestsDeeperThan(value, kMaxNestingDepth - 1)) return std::make_error_code(std::errc::invalid_argument);
    // A trial run whose text is discarded; it comes before the lock and the change, so a refused
    // value leaves the store untouched.
    try {
        (void)dumpJson(value);
    } catch (const EncodingError&) {
        // Text that is not UTF-8 has no JSON form; keeping it would make every later save fail.
        return std::make_error_code(std::errc::illegal_byte_sequence);
    }
    std::lock_guard lock(m_mutex);
    const auto* stored = find(key);
    if (stored != nullptr && *stored == value && !m_unsaved) return {};  // the file holds it already
    m_values[std::string(key)] = std::move(value);
    return saveLocked();
}

// The caller holds m_mutex. The folders must exist before the write, so an error in creating them
// skips it and is returned instead.
std::error_code PreferencesStore::saveLocked() {
    const std::string text = dumpJson(m_values);
    std::error_code error = createFolders(m_file.parent_path(), 0700);
    if (!error) error = writeFileAtomically(m_file, text, 0600);
    // Each save writes the complete object, so one success also covers changes whose own saves
    // failed.
    m_unsaved = static_cast<bool>(error);
    return error;
}

}  // namespace ravu
