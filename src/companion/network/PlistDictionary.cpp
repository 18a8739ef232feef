#include "companion/network/PlistDictionary.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace ravu {

void PlistDictionary::Free::operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }

PlistDictionary::PlistDictionary() : m_root(plist_new_dict()) {}

PlistDictionary::PlistDictionary(void* root) : m_root(root) {}

std::optional<PlistDictionary> PlistDictionary::parse(ByteView bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    if (plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return std::nullopt;
    }
    return PlistDictionary(root);
}

void PlistDictionary::setString(const char* key, const std::string& value) {
    plist_dict_set_item(m_root.get(), key, plist_new_string(value.c_str()));
}

void PlistDictionary::setInteger(const char* key, std::uint64_t value) {
    plist_dict_set_item(m_root.get(), key, plist_new_uint(value));
}

void PlistDictionary::setDictionary(const char* key, const PlistDictionary& value) {
    plist_dict_set_item(m_root.get(), key, plist_copy(value.m_root.get()));
}

std::optional<std::string> PlistDictionary::string(const char* key) const {
    plist_t node = plist_dict_get_item(m_root.get(), key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(node, &text);
    if (text == nullptr) return std::nullopt;
    std::string value(text);
    std::free(text);
    return value;
}

std::optional<std::int64_t> PlistDictionary::integer(const char* key) const {
    plist_t node = plist_dict_get_item(m_root.get(), key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<std::int64_t>(value);
}

std::optional<PlistDictionary> PlistDictionary::dictionary(const char* key) const {
    plist_t node = plist_dict_get_item(m_root.get(), key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_DICT) return std::nullopt;
    return PlistDictionary(plist_copy(node));
}

bool PlistDictionary::contains(const char* key) const { return plist_dict_get_item(m_root.get(), key) != nullptr; }

std::optional<Bytes> PlistDictionary::toXML() const {
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(m_root.get(), &xml, &length);
    if (xml == nullptr) return std::nullopt;
    Bytes bytes(xml, xml + length);
    plist_to_xml_free(xml);
    return bytes;
}

}  // namespace ravu
