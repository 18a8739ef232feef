#include "companion/network/PlistDictionary.h"

#include <plist/plist.h>

#include <limits>
#include <string_view>

namespace ravu {

namespace {

std::shared_ptr<void> owned(plist_t root) {
    return std::shared_ptr<void>(root, [](void* node) { plist_free(static_cast<plist_t>(node)); });
}

}  // namespace

PlistDictionary::PlistDictionary() : PlistDictionary(owned(plist_new_dict()), nullptr) {}

PlistDictionary::PlistDictionary(std::shared_ptr<void> tree, void* node)
    : m_tree(std::move(tree)), m_node(node != nullptr ? node : m_tree.get()) {}

std::optional<PlistDictionary> PlistDictionary::parse(ByteView bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    auto tree = owned(root);
    if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    return PlistDictionary(std::move(tree), root);
}

void PlistDictionary::setString(const char* key, const std::string& value) {
    plist_dict_set_item(m_node, key, plist_new_string(value.c_str()));
}

void PlistDictionary::setInteger(const char* key, std::uint64_t value) {
    plist_dict_set_item(m_node, key, plist_new_uint(value));
}

void PlistDictionary::setDictionary(const char* key, const PlistDictionary& value) {
    plist_dict_set_item(m_node, key, plist_copy(value.m_node));
}

void* PlistDictionary::item(const char* key, int type) const {
    plist_t node = plist_dict_get_item(m_node, key);
    return node != nullptr && plist_get_node_type(node) == type ? node : nullptr;
}

std::optional<std::string> PlistDictionary::string(const char* key) const {
    plist_t node = item(key, PLIST_STRING);
    if (node == nullptr) return std::nullopt;
    // By pointer and length: the copying accessor aborts the process on a string holding a NUL.
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr) return std::nullopt;
    const std::string_view value(text, static_cast<std::size_t>(length));
    if (value.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(value);
}

std::optional<std::int64_t> PlistDictionary::integer(const char* key) const {
    plist_t node = item(key, PLIST_UINT);
    if (node == nullptr) return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<std::int64_t>(value);
}

std::optional<PlistDictionary> PlistDictionary::dictionary(const char* key) const {
    plist_t node = item(key, PLIST_DICT);
    if (node == nullptr) return std::nullopt;
    return PlistDictionary(m_tree, node);
}

bool PlistDictionary::contains(const char* key) const { return plist_dict_get_item(m_node, key) != nullptr; }

std::optional<Bytes> PlistDictionary::toXML() const {
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(m_node, &xml, &length);
    if (xml == nullptr) return std::nullopt;
    Bytes bytes(xml, xml + length);
    plist_to_xml_free(xml);
    return bytes;
}

}  // namespace ravu
