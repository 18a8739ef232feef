#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/events/TypingLayout.h"

struct xkb_context;
struct xkb_keymap;

namespace ravu::platform {

// The characters of one XKB keymap's layout (its group), levels 1 to 4 (plain, Shift, AltGr,
// Shift+AltGr). Built once per keymap and group; lookups are a table read.
class XkbTypingLayout final : public TypingLayout {
public:
    // A keymap in the XKB text format, as a Wayland compositor hands it out; null when it does
    // not compile.
    static std::unique_ptr<XkbTypingLayout> fromKeymapText(const std::string& text, unsigned group = 0);
    // The keymap XKB makes of rules, model, layout and variant names (empty: XKB's defaults).
    static std::unique_ptr<XkbTypingLayout> fromNames(const std::string& layout = {}, const std::string& variant = {});

    std::optional<std::uint32_t> keysymFor(char32_t codePoint) const override;
    unsigned group() const { return m_group; }
    // The same keymap with another group active.
    std::unique_ptr<XkbTypingLayout> withGroup(unsigned group) const;

private:
    struct ContextUnref {
        void operator()(xkb_context* context) const;
    };
    struct KeymapUnref {
        void operator()(xkb_keymap* keymap) const;
    };
    using Context = std::unique_ptr<xkb_context, ContextUnref>;
    using Keymap = std::unique_ptr<xkb_keymap, KeymapUnref>;

    XkbTypingLayout(Keymap keymap, unsigned group);
    static Context newContext();

    Keymap m_keymap;
    unsigned m_group;
    std::unordered_map<char32_t, std::uint32_t> m_keysyms;
};

}  // namespace ravu::platform
