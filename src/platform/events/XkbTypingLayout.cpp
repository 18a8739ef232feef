/*
 * Builds a table from characters to the keysyms that type them, for one group of an xkbcommon
 * keymap. Both factories and withGroup end in the constructor, which scans the whole keymap, so
 * keysymFor is a plain map lookup. The table is not updated afterwards; another group needs
 * another object. The factories return null when the context or the keymap cannot be created.
 */
#include "platform/events/XkbTypingLayout.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace ravu::platform {

namespace {

// Shift and AltGr, each up or down, select among four levels. Characters found only on higher
// levels are left out of the table.
constexpr xkb_level_index_t kLevelsShiftAndAltGrReach = 4;

}  // namespace

void XkbTypingLayout::ContextUnref::operator()(xkb_context* context) const { xkb_context_unref(context); }
void XkbTypingLayout::KeymapUnref::operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }

XkbTypingLayout::Context XkbTypingLayout::newContext() { return Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)); }

std::unique_ptr<XkbTypingLayout> XkbTypingLayout::fromKeymapText(const std::string& text, unsigned group) {
    const Context context = newContext();
    if (!context) return nullptr;
    // The keymap keeps its own reference to the context, so the local one may be released on
    // return.
    Keymap keymap(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return nullptr;
    return std::unique_ptr<XkbTypingLayout>(new XkbTypingLayout(std::move(keymap), group));
}

std::unique_ptr<XkbTypingLayout> XkbTypingLayout::fromNames(const std::string& layout, const std::string& variant) {
    const Context context = newContext();
    if (!context) return nullptr;
    // The fields are rules, model, layout, variant and options; a null one leaves the choice to
    // the library's defaults.
    const xkb_rule_names names{nullptr, nullptr, layout.empty() ? nullptr : layout.c_str(),
                               variant.empty() ? nullptr : variant.c_str(), nullptr};
    Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return nullptr;
    return std::unique_ptr<XkbTypingLayout>(new XkbTypingLayout(std::move(keymap), 0));
}

std::unique_ptr<XkbTypingLayout> XkbTypingLayout::withGroup(unsigned group) const {
    // Takes a further reference, so both objects share one compiled keymap and either may be
    // destroyed first.
    return std::unique_ptr<XkbTypingLayout>(new XkbTypingLayout(Keymap(xkb_keymap_ref(m_keymap.get())), group));
}

XkbTypingLayout::XkbTypingLayout(Keymap keymap, unsigned group) : m_keymap(std::move(keymap)), m_group(group) {
    xkb_keymap* map = m_keymap.get();
    bool hasReturn = false;
    for (xkb_keycode_t key = xkb_keymap_min_keycode(map); key <= xkb_keymap_max_keycode(map); ++key) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(map, key);
        // Also keeps the modulo below from dividing by zero.
        if (layouts == 0) continue;
        // For a key with two groups, group 2 becomes 0 and group 3 becomes 1.
        const xkb_layout_index_t layout = group % layouts;  // a key with fewer groups wraps, as XKB does
        const xkb_level_index_t levels =
            std::min(xkb_keymap_num_levels_for_key(map, key, layout), kLevelsShiftAndAltGrReach);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            // One level may carry several keysyms. The array belongs to the keymap and is not
            // freed here.
            const int count = xkb_keymap_key_get_syms_by_level(map, key, layout, level, &syms);
            for (int i = 0; i < count; ++i) {
                hasReturn = hasReturn || syms[i] == XKB_KEY_Return;
                // Keysyms that type nothing, such as the arrows, give 0 and are skipped. Keys are
                // visited in keycode order, so when two keys share a character the lower keycode
                // supplies the keysym.
                const std::uint32_t character = xkb_keysym_to_utf32(syms[i]);
                // The lowest level wins: the plain key before the shifted one.
                if (character != 0) m_keysyms.try_emplace(character, syms[i]);
            }
        }
    }
    // A line break is the Return key (not Linefeed, which also types one).
    if (hasReturn) {
        // Plain assignment, unlike try_emplace above, because it must replace whatever the scan
        // stored for these two characters. In a keymap without Return the scan's own entries, if
        // any, stand.
        m_keysyms[U'\n'] = XKB_KEY_Return;
        m_keysyms[U'\r'] = XKB_KEY_Return;
    }
}

// An empty result means that no scanned level of this group types the character.
std::optional<std::uint32_t> XkbTypingLayout::keysymFor(char32_t codePoint) const {
    const auto found = m_keysyms.find(codePoint);
    if (found == m_keysyms.end()) return std::nullopt;
    return found->second;
}

}  // namespace ravu::platform
