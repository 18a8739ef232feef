#include "telemetry/HostFacts.h"

#include <sys/utsname.h>

#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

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

// The dotted decimal numbers `text` starts with, at most three: "24.04" gives 24 and 4,
// "6.1.0-18-amd64" gives 6, 1 and 0, "trixie/sid" gives none.
std::vector<unsigned long> leadingVersionNumbers(std::string_view text) {
    std::vector<unsigned long> numbers;
    while (numbers.size() < 3) {
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc()) break;
        numbers.push_back(number);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (!text.starts_with('.')) break;
        text.remove_prefix(1);
    }
    return numbers;
}

std::string joinedAsMajorMinorPatch(std::vector<unsigned long> numbers) {
    numbers.resize(3, 0);
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

}  // namespace

HostFacts HostFacts::detect() {
    return HostFacts{
        .deviceModel = deviceModelFrom("/sys/devices/virtual/dmi/id/product_name"),
        .osVersion = osVersionFrom("/etc/os-release", "/usr/lib/os-release", "/etc/debian_version"),
    };
}

std::string HostFacts::deviceModelFrom(const std::filesystem::path& dmiProductName) {
    if (const auto text = readWholeFile(dmiProductName)) {
        // Firmware writes what it likes; the name goes into JSON, which takes UTF-8 only.
        const auto name = trimmedBy(*text, isWhiteSpaceOrNewline);
        if (!name.empty()) return repairedUtf8(name);
    }
    utsname system{};
    if (::uname(&system) != 0) return {};
    return system.machine;
}

std::string HostFacts::osVersionFrom(const std::filesystem::path& osRelease,
                                     const std::filesystem::path& fallbackOsRelease,
                                     const std::filesystem::path& debianVersion) {
    // The fallback file is read only when the first one is missing, as the os-release rules say.
    std::error_code error;
    const auto& file = std::filesystem::exists(osRelease, error) ? osRelease : fallbackOsRelease;
    if (const auto version = versionIdIn(file)) {
        const auto numbers = leadingVersionNumbers(*version);
        if (!numbers.empty()) {
            // Debian's os-release names only the major version; its point release is kept here.
            const auto text = readWholeFile(debianVersion);
            const auto point = leadingVersionNumbers(text ? std::string_view(*text) : std::string_view());
            return joinedAsMajorMinorPatch(point.size() > 1 && point[0] == numbers[0] ? point : numbers);
        }
    }
    utsname system{};
    if (::uname(&system) != 0) return {};
    return joinedAsMajorMinorPatch(leadingVersionNumbers(system.release));
}

}  // namespace ravu
