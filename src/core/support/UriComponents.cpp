/*
 * Splits a URI reference into its parts and checks the characters of each. Parsing cuts the
 * fragment off first, then the query, then the scheme and authority from the front, and what is
 * left is the path. That order matters because a query may hold ":" and "/" and a fragment may
 * hold "?". Fragment, user info, port and path are checked but not returned, and the first bad
 * part makes the whole result absent.
 */
#include "core/support/UriComponents.h"

#include "core/support/HexDigit.h"

namespace ravu {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool isPathCharacter(char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@'; }

// Decodes %XX escapes; characters outside `allowed` and broken escapes give absent.
template <class Allowed>
std::optional<std::string> percentDecoded(std::string_view text, Allowed allowed) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (!allowed(text[i])) return std::nullopt;
            out += text[i];
            continue;
        }
        // A text of just "%41" passes, since 0 + 2 is below 3; "%4" is rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a "/". The decoded byte is not tested against `allowed`,
        // so an escape can carry a delimiter.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool isQueryCharacter(char c) { return isPathCharacter(c) || c == '/' || c == '?'; }

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool isScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text[0])) return false;
    for (const char c : text) {
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

// authority = [ userinfo "@" ] host [ ":" port ]; gives the decoded host.
std::optional<std::string> parseAuthority(std::string_view authority) {
    // "@" is not allowed in user info, so splitting at the last one makes "a@b@c" fail on "a@b".
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const auto userInfo = percentDecoded(authority.substr(0, at),
                                             [](char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; });
        if (!userInfo) return std::nullopt;
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // A bracketed literal holds colons of its own, so it is handled before the search for a port.
    // The returned host keeps its brackets.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        port = after.empty() ? after : after.substr(1);
        const auto literal = host.substr(1, host.size() - 2);
        for (const char c : literal) {
            if (!(isUnreserved(c) || isSubDelimiter(c) || c == ':')) return std::nullopt;
        }
        return port.find_first_not_of("0123456789") == std::string_view::npos ? std::optional<std::string>(host)
                                                                              : std::nullopt;
    }
    // With "a:b:1" the host becomes "a:b", which the last check rejects because ":" is not allowed
    // there.
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // An empty port, as in "host:", passes.
    if (port.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return percentDecoded(host, [](char c) { return isUnreserved(c) || isSubDelimiter(c); });
}

std::optional<std::vector<UriComponents::QueryItem>> parseQuery(std::string_view query) {
    std::vector<UriComponents::QueryItem> items;
    if (query.empty()) return items;
    for (std::size_t start = 0;;) {
        // Splits before decoding, so an escaped "&" or "=" stays inside its name or value.
        // "a=1&b&c=" gives a with 1, b without a value and c with an empty one.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        // Only the first "=" separates, so "a=b=c" has the value "b=c".
        const std::size_t equals = item.find('=');
        auto name = percentDecoded(item.substr(0, equals), isQueryCharacter);
        if (!name) return std::nullopt;
        UriComponents::QueryItem parsed{std::move(*name), std::nullopt};
        if (equals != std::string_view::npos) {
            parsed.value = percentDecoded(item.substr(equals + 1), isQueryCharacter);
            if (!parsed.value) return std::nullopt;
        }
        items.push_back(std::move(parsed));
        if (end == query.size()) return items;
        start = end + 1;
    }
}

}  // namespace

std::optional<UriComponents> UriComponents::parse(std::string_view text) {
    UriComponents components;
    std::string_view rest = text;

    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        if (!percentDecoded(rest.substr(hash + 1), isQueryCharacter)) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        // An empty query gives an empty list, so absent here means a malformed item.
        components.queryItems = parseQuery(rest.substr(question + 1));
        if (!components.queryItems) return std::nullopt;
        rest = rest.substr(0, question);
    }

    // A ":" before any "/" ends a scheme; without one the text is a relative reference.
    const std::size_t colon = rest.find(':');
    // Without a "/" `find` gives npos, which is above any colon position. In "a/b:c" the colon at
    // 3 follows the slash at 1, so it belongs to the path.
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        if (!isScheme(rest.substr(0, colon))) return std::nullopt;
        components.scheme = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        components.host = parseAuthority(rest.substr(0, slash));
        if (!components.host) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!percentDecoded(rest, [](char c) { return isPathCharacter(c) || c == '/'; })) return std::nullopt;
    return components;
}

}  // namespace ravu
