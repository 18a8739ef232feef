#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravu {

// Where a value stands inside the document being coded. Built on the stack while descending
// (each level points at its parent) and rendered only when an error needs it.
class CodingPath {
public:
    CodingPath() = default;

    CodingPath key(std::string_view name) const { return CodingPath(this, name, kNoIndex); }
    CodingPath index(std::size_t position) const { return CodingPath(this, {}, position); }

    std::vector<std::string> components() const;

private:
    static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
    CodingPath(const CodingPath* parent, std::string_view name, std::size_t position)
        : m_parent(parent), m_name(name), m_index(position) {}

    const CodingPath* m_parent = nullptr;
    std::string_view m_name;
    std::size_t m_index = kNoIndex;
};

enum class DecodingErrorKind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };

// A value that could not be decoded. The description is one of a fixed set of texts and never
// quotes the input: decoded control messages carry typed text, and errors reach logs.
class DecodingError : public std::runtime_error {
public:
    DecodingError(DecodingErrorKind kind, const CodingPath& path, std::string_view description);

    DecodingErrorKind kind() const { return m_kind; }
    const std::vector<std::string>& codingPath() const { return m_codingPath; }
    const std::string& description() const { return m_description; }

private:
    DecodingErrorKind m_kind;
    std::vector<std::string> m_codingPath;
    std::string m_description;
};

// A value that has no JSON form (a double that is not finite, text that is not UTF-8).
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const std::string& description) : std::runtime_error(description) {}
};

namespace coding_text {
inline constexpr std::string_view kInvalidNumberOfKeys = "Invalid number of keys found, expected one.";
inline constexpr std::string_view kNotValidJson = "The given data was not valid JSON.";
inline constexpr std::string_view kWrongType = "Expected a value of another type.";
inline constexpr std::string_view kKeyNotFound = "No value associated with a required key.";
inline constexpr std::string_view kValueNull = "Expected a value but found null.";
inline constexpr std::string_view kNumberOutOfRange = "Number does not fit the expected integer type.";
inline constexpr std::string_view kInvalidUuid = "Attempted to decode a UUID from an invalid string.";
inline constexpr std::string_view kInvalidBase64 = "Encountered data that is not valid base64.";
inline constexpr std::string_view kUnknownCase = "Cannot initialize an enumeration from an unknown raw value.";
}  // namespace coding_text

}  // namespace ravu
