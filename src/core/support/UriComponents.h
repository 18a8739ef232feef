#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravu {

// The parts of an RFC 3986 URI reference that the pairing URI reader looks at. Parsing validates
// the whole text (characters allowed in each part, well-formed percent escapes) and keeps the
// scheme as written, the host and the query items percent-decoded. "+" in a query stays "+".
struct UriComponents {
    struct QueryItem {
        std::string name;
        std::optional<std::string> value;  // absent when the item has no "="
        friend bool operator==(const QueryItem&, const QueryItem&) = default;
    };

    std::optional<std::string> scheme;
    std::optional<std::string> host;                   // absent without an authority ("//")
    std::optional<std::vector<QueryItem>> queryItems;  // absent without "?"

    // Absent when the text is not a URI reference.
    static std::optional<UriComponents> parse(std::string_view text);
};

}  // namespace ravu
