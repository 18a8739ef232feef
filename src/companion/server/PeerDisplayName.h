#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace ravu {

// Longest device name shown or logged, in characters.
inline constexpr std::size_t kMaxShownDeviceNameLength = 64;

// A name a peer chose, as it may be shown or logged: capped, without control or bidirectional
// formatting characters.
std::string peerDisplayName(std::string_view name);
QString peerDisplayNameText(std::string_view name);

}  // namespace ravu
