#pragma once

#include <string>
#include <string_view>

// Pieces of the freedesktop.org Desktop Entry format that the autostart entry needs.
namespace ravu::platform::desktop_entry {

// One argument of an Exec key, quoted so that any path survives: inside double quotes the
// characters " ` $ \ take a backslash, and % is doubled so it is never read as a field code.
std::string quoteExecArgument(std::string_view argument);

// Escapes a string value as the format requires for every string key (\\ \n \t \r).
std::string escapeStringValue(std::string_view value);

// True when the [Desktop Entry] group of `content` has Hidden=true (the entry is deleted as far
// as the session is concerned).
bool isHidden(std::string_view content);

}  // namespace ravu::platform::desktop_entry
