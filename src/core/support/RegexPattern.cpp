#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/support/RegexPattern.h"

#include <pcre2.h>

#include <stdexcept>

#include "core/support/UnicodeText.h"

namespace ravu {
namespace {

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "PCRE2 error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Length of the UTF-8 sequence that starts with `lead` (the text is known to be valid).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

struct RegexPattern::Code {
    pcre2_code* code = nullptr;
    std::uint32_t pairs = 0;  // the whole match and each capture group
    ~Code() { pcre2_code_free(code); }
};

namespace {

// Match data for one search at a time on this thread, grown to the largest pattern searched. A
// match's offsets are copied out before anything else runs, so a replacement that searches
// again on the same thread cannot disturb the search that called it.
pcre2_match_data* threadMatchData(std::uint32_t pairs) {
    thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
    if (!data || pcre2_get_ovector_count(data.get()) < pairs) {
        data.reset(pcre2_match_data_create(pairs, nullptr));
        if (!data) throw std::bad_alloc();
    }
    return data.get();
}

}  // namespace

// Successive matches over one text. The text is checked once, by our own check: PCRE2's reads
// byte by byte and, on the short texts searched here, costs more than the search.
class RegexPattern::Scan {
public:
    Scan(const Code& code, std::string_view text) : m_code(code.code), m_pairs(code.pairs), m_text(text) {
        if (!isWellFormedUtf8(text)) throw std::invalid_argument("text is not valid UTF-8");
    }

    // The next match at or after `from`. After an empty match at `from`, pass `afterEmpty`: a
    // non-empty match at the same place is tried before moving on by one character.
    std::optional<RegexMatch> next(std::size_t from, bool afterEmpty) {
        while (from <= m_text.size()) {
            const std::uint32_t options =
                PCRE2_NO_UTF_CHECK | (afterEmpty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0);
            pcre2_match_data* data = threadMatchData(m_pairs);
            const int result = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(m_text.data()), m_text.size(), from,
                                           options, data, nullptr);
            if (result >= 0) return capture(data);
            if (result != PCRE2_ERROR_NOMATCH)
                throw std::runtime_error("regular expression match failed: " + errorText(result));
            if (!afterEmpty) return std::nullopt;
            if (from == m_text.size()) return std::nullopt;
            from += sequenceLength(static_cast<unsigned char>(m_text[from]));
            afterEmpty = false;
        }
        return std::nullopt;
    }

    std::size_t characterAfter(std::size_t offset) const {
        return offset + sequenceLength(static_cast<unsigned char>(m_text[offset]));
    }

private:
    RegexMatch capture(pcre2_match_data* data) const {
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        std::vector<std::size_t> offsets(vector, vector + 2 * m_pairs);
        for (auto& offset : offsets) {
            if (offset == PCRE2_UNSET) offset = std::string_view::npos;
        }
        return RegexMatch(m_text, std::move(offsets));
    }

    const pcre2_code* m_code;
    std::uint32_t m_pairs;
    std::string_view m_text;
};

RegexMatch::RegexMatch(std::string_view subject, std::vector<std::size_t> offsets)
    : m_subject(subject), m_offsets(std::move(offsets)) {}

std::string_view RegexMatch::group(std::size_t index) const {
    if (2 * index + 1 >= m_offsets.size() || m_offsets[2 * index] == std::string_view::npos) return {};
    return m_subject.substr(m_offsets[2 * index], m_offsets[2 * index + 1] - m_offsets[2 * index]);
}

RegexPattern::RegexPattern(std::string_view pattern) : m_code(std::make_unique<Code>()) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    m_code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                 PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &errorOffset, nullptr);
    if (!m_code->code) {
        throw std::invalid_argument("bad pattern at offset " + std::to_string(errorOffset) + ": " + errorText(error));
    }
    // Without JIT support (some architectures) the interpreter runs the same pattern.
    (void)pcre2_jit_compile(m_code->code, PCRE2_JIT_COMPLETE);
    std::uint32_t groups = 0;
    pcre2_pattern_info(m_code->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    m_code->pairs = groups + 1;
}

RegexPattern::~RegexPattern() = default;
RegexPattern::RegexPattern(RegexPattern&&) noexcept = default;
RegexPattern& RegexPattern::operator=(RegexPattern&&) noexcept = default;

bool RegexPattern::isJitCompiled() const {
    std::size_t size = 0;
    return pcre2_pattern_info(m_code->code, PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
}

std::optional<RegexMatch> RegexPattern::findFirst(std::string_view text) const {
    return Scan(*m_code, text).next(0, false);
}

std::vector<RegexMatch> RegexPattern::findAll(std::string_view text) const {
    Scan scan(*m_code, text);
    std::vector<RegexMatch> matches;
    std::size_t from = 0;
    bool afterEmpty = false;
    while (auto match = scan.next(from, afterEmpty)) {
        from = match->end();
        afterEmpty = match->begin() == match->end();
        matches.push_back(std::move(*match));
    }
    return matches;
}

// Replaces the matches one by one: `append(match, result)` appends the replacement and returns
// true, or returns false to decline the match.
template <typename Append>
std::string RegexPattern::replaceEach(std::string_view text, Append append) const {
    Scan scan(*m_code, text);
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;  // text before this offset is already in the result
    std::size_t from = 0;
    bool afterEmpty = false;
    while (auto match = scan.next(from, afterEmpty)) {
        const std::size_t before = result.size();
        result.append(text, copied, match->begin() - copied);
        if (!append(*match, result)) {
            result.resize(before);
            if (match->begin() == text.size()) break;
            from = scan.characterAfter(match->begin());
            afterEmpty = false;
            continue;
        }
        copied = from = match->end();
        afterEmpty = match->begin() == match->end();
    }
    result.append(text, copied);
    return result;
}

std::string RegexPattern::replaceAll(std::string_view text, std::string_view literal) const {
    return replaceEach(text, [literal](const RegexMatch&, std::string& result) {
        result += literal;
        return true;
    });
}

std::string RegexPattern::replaceAll(std::string_view text, const Replacer& replacer) const {
    return replaceEach(text, [&replacer](const RegexMatch& match, std::string& result) {
        std::optional<std::string> replacement = replacer(match);
        if (replacement) result += *replacement;
        return replacement.has_value();
    });
}

}  // namespace ravu
