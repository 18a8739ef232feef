#include "companion/server/HostName.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <sstream>
#include <string_view>

#include "core/support/AtomicFile.h"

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
    return name;
}

}  // namespace

std::string kernelHostName() {
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return buffer.data();
}

std::string hostDisplayName(const std::filesystem::path& machineInfo) {
    std::string name = prettyHostName(machineInfo);
    return name.empty() ? kernelHostName() : name;
}

}  // namespace ravu
