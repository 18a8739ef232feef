#include "telemetry/HostFacts.h"

#include <sys/utsname.h>

#include <optional>
#include <sstream>

#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

// The value of an os-release line: unquoted, with shell-style backslash escapes undone.
std::string osReleaseValue(std::string_view raw) {
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') || raw.back() != raw.front()) {
        return std::string(raw);
    }
    const char quote = raw.front();
    raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

std::optional<std::string> versionIdIn(const std::filesystem::path& file) {
    const auto text = readWholeFile(file);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        constexpr std::string_view kKey = "VERSION_ID=";
        if (line.rfind(kKey, 0) != 0) continue;
        auto value = osReleaseValue(trimmedBy(std::string_view(line).substr(kKey.size()), isWhiteSpaceOrNewline));
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

HostFacts HostFacts::detect() {
    return HostFacts{
        .deviceModel = deviceModelFrom("/sys/devices/virtual/dmi/id/product_name"),
        .osVersion = osVersionFrom("/etc/os-release", "/usr/lib/os-release"),
    };
}

std::string HostFacts::deviceModelFrom(const std::filesystem::path& dmiProductName) {
    if (const auto text = readWholeFile(dmiProductName)) {
        const auto name = trimmedBy(*text, isWhiteSpaceOrNewline);
        if (!name.empty()) return std::string(name);
    }
    utsname system{};
    if (::uname(&system) != 0) return {};
    return system.machine;
}

std::string HostFacts::osVersionFrom(const std::filesystem::path& osRelease,
                                     const std::filesystem::path& fallbackOsRelease) {
    // The fallback file is read only when the first one is missing, as the os-release rules say.
    std::error_code error;
    const auto& file = std::filesystem::exists(osRelease, error) ? osRelease : fallbackOsRelease;
    if (auto version = versionIdIn(file)) return *version;
    utsname system{};
    if (::uname(&system) != 0) return {};
    return system.release;
}

}  // namespace ravu
