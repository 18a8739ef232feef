#include "companion/server/HostName.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <sstream>
#include <string_view>

#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

// An environment-style value: "quoted", 'quoted' or bare, with backslash escapes.
std::string unquoted(std::string_view value) {
    char quote = 0;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        quote = value.front();
        value = value.substr(1, value.size() - 2);
    }
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && quote != '\'' && i + 1 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

// Every byte one character: how tools that predate UTF-8 wrote names such as "Jos\xe9 PC".
std::string latin1AsUtf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            utf8 += byte;
        } else {
            utf8 += static_cast<char>(0xC0 | (value >> 6));
            utf8 += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return utf8;
}

// The name goes into JSON, the pairing URI and the DNS-SD record, which all take UTF-8 only.
std::string prettyHostName(const std::filesystem::path& machineInfo) {
    const auto contents = readWholeFile(machineInfo);
    if (!contents) return {};
    std::istringstream lines(*contents);
    std::string line;
    constexpr std::string_view kKey = "PRETTY_HOSTNAME=";
    std::string name;
    while (std::getline(lines, line)) {
        if (line.rfind(kKey, 0) == 0) name = unquoted(std::string_view(line).substr(kKey.size()));
    }
    return isWellFormedUtf8(name) ? name : latin1AsUtf8(name);
}

}  // namespace

std::string kernelHostName() {
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return repairedUtf8(buffer.data());
}

std::string hostDisplayName(const std::filesystem::path& machineInfo) {
    std::string name = prettyHostName(machineInfo);
    return name.empty() ? kernelHostName() : name;
}

}  // namespace ravu
