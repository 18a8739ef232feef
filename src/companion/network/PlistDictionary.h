#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/support/Bytes.h"

namespace ravu {

// A property-list dictionary with string keys (libplist), as the USB multiplexing daemon speaks
// them. Values are read checked: a key of another type reads as absent, and so does a string
// holding a NUL byte, which no name or type the daemon sends contains. A dictionary read out of
// another shares its tree instead of copying it (libplist's copy cuts such strings short while
// keeping their length), so changing it changes the one it was read from.
class PlistDictionary {
public:
    PlistDictionary();
    PlistDictionary(PlistDictionary&&) noexcept = default;
    PlistDictionary& operator=(PlistDictionary&&) noexcept = default;

    // Any property-list format; absent unless the root is a dictionary.
    static std::optional<PlistDictionary> parse(ByteView bytes);

    void setString(const char* key, const std::string& value);
    void setInteger(const char* key, std::uint64_t value);
    void setDictionary(const char* key, const PlistDictionary& value);

    std::optional<std::string> string(const char* key) const;
    // Integers are held as 64 bits; one above the signed range reads as the negative number it
    // encodes.
    std::optional<std::int64_t> integer(const char* key) const;
    std::optional<PlistDictionary> dictionary(const char* key) const;
    bool contains(const char* key) const;

    // The XML property-list form; absent if libplist cannot write it.
    std::optional<Bytes> toXML() const;

private:
    PlistDictionary(std::shared_ptr<void> tree, void* node);

    void* item(const char* key, int type) const;

    std::shared_ptr<void> m_tree;  // the whole tree, freed with the last dictionary read from it
    void* m_node;                  // this dictionary within it
};

}  // namespace ravu
