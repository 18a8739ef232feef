#include "telemetry/SupportIdentifier.h"

#include <array>
#include <cstdint>
#include <vector>

#include "core/support/SystemRandom.h"
#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static_assert(kAlphabet.size() == 32);  // 256 is a multiple of 32: a byte's low bits are uniform

constexpr std::string_view kPairingUriPrefix = "ravu://pair?d=";
constexpr std::size_t kRedactedLimit = 240;

}  // namespace

std::string generateSupportID() {
    std::array<std::uint8_t, 8> random{};
    fillSystemRandom(random);
    std::string id = "RAVU-";
    for (std::size_t i = 0; i < random.size(); ++i) {
        if (i == 4) id += '-';
        id += kAlphabet[random[i] % kAlphabet.size()];
    }
    return id;
}

bool isValidSupportID(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto dash = text.find('-');
        const auto piece = text.substr(0, dash);
        if (!piece.empty()) pieces.push_back(piece);
        if (dash == std::string_view::npos) break;
        text.remove_prefix(dash + 1);
    }
    return pieces.size() == 3 && pieces[0] == "RAVU" && graphemeCount(pieces[1]) == 4 && graphemeCount(pieces[2]) == 4;
}

std::string redactSensitiveTokens(std::string_view text) {
    std::string result;
    if (const auto found = text.find(kPairingUriPrefix); found != std::string_view::npos) {
        result = std::string(text.substr(0, found + kPairingUriPrefix.size())) + "[REDACTED]";
    } else {
        result = std::string(text);
    }
    return std::string(graphemePrefix(result, kRedactedLimit));
}

}  // namespace ravu
