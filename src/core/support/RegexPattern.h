#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravu {

// One match of a `RegexPattern` inside the text that was searched (the text must outlive it).
class RegexMatch {
public:
    RegexMatch(std::string_view subject, std::vector<std::size_t> offsets);

    std::size_t begin() const { return m_offsets[0]; }
    std::size_t end() const { return m_offsets[1]; }
    std::string_view text() const { return group(0); }
    // The text of capture group `index` (numbered by opening parenthesis); empty when the group
    // did not take part in the match or does not exist.
    std::string_view group(std::size_t index) const;

private:
    std::string_view m_subject;
    std::vector<std::size_t> m_offsets;  // begin and end of each group; unset groups hold npos
};

// A Perl-style pattern compiled once with PCRE2 (UTF-8, Unicode properties for \b \w \s \d and
// case folding, `$` only at the very end of the text, JIT when the platform has it). Matching
// keeps no state in the object, so one pattern may serve any number of threads at once.
//
// Every search takes valid UTF-8 and throws std::invalid_argument for anything else; a match
// that fails for another reason (a resource limit) throws std::runtime_error. A text is never
// returned as if nothing had matched when the match could not run.
class RegexPattern {
public:
    // Throws std::invalid_argument, with PCRE2's message and offset, when the pattern is malformed.
    explicit RegexPattern(std::string_view pattern);
    ~RegexPattern();
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;
    RegexPattern(RegexPattern&&) noexcept;
    RegexPattern& operator=(RegexPattern&&) noexcept;

    // Computes the replacement of one match; std::nullopt declines it: the matched text stays and
    // the search goes on from the match's next character, as if the pattern had failed there.
    using Replacer = std::function<std::optional<std::string>(const RegexMatch&)>;

    std::optional<RegexMatch> findFirst(std::string_view text) const;
    bool foundIn(std::string_view text) const { return findFirst(text).has_value(); }
    // Non-overlapping matches from the start of the text to its end.
    std::vector<RegexMatch> findAll(std::string_view text) const;
    std::string replaceAll(std::string_view text, std::string_view literal) const;
    std::string replaceAll(std::string_view text, const Replacer& replacer) const;

    bool isJitCompiled() const;

private:
    struct Code;
    class Scan;
    template <typename Append>
    std::string replaceEach(std::string_view text, Append append) const;
    std::unique_ptr<Code> m_code;
};

}  // namespace ravu
