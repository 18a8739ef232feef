/*
 * Holds a deck as a revision with an ordered list of tiles, and declares the JSON coders for the
 * deck, a tile and a tile's kind. The structs are plain values: copying a deck copies its tiles,
 * and equality compares member by member. The constructors accept empty titles, duplicate ids and
 * any revision number, so code that relies on such rules must enforce them itself.
 */
#pragma once

// The shortcut deck that clients edit and the host stores and relays. The host never interprets
// a tile.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/protocol/ControlEnums.h"
#include "core/protocol/ControlPayloads.h"
#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu {

struct SyncedShortcutTile {
    // What the tile triggers: a rail action (JSON case "rail") or a chord ("chord").
    using Kind = std::variant<RailAction, CustomChord>;

    // Declaring this constructor removes the default one, so a tile cannot be made without stating
    // everything but the accent.
    SyncedShortcutTile(Uuid id, std::string title, std::string symbol, Kind kind, bool isPinned, bool heavyHaptic,
                       std::optional<std::string> accent = std::nullopt)
        : id(id),
          title(std::move(title)),
          symbol(std::move(symbol)),
          kind(std::move(kind)),
          isPinned(isPinned),
          heavyHaptic(heavyHaptic),
          accent(std::move(accent)) {}

    Uuid id;
    std::string title;
    std::string symbol;
    Kind kind;
    bool isPinned = false;
    bool heavyHaptic = false;
    std::optional<std::string> accent;

    friend bool operator==(const SyncedShortcutTile&, const SyncedShortcutTile&) = default;
};

struct ShortcutDeckSnapshot {
    ShortcutDeckSnapshot(std::int64_t revision, std::vector<SyncedShortcutTile> tiles,
                         std::optional<std::string> originDeviceName = std::nullopt)
        : revision(revision), tiles(std::move(tiles)), originDeviceName(std::move(originDeviceName)) {}

    std::int64_t revision = 0;
    std::vector<SyncedShortcutTile> tiles;  // in display order
    std::optional<std::string> originDeviceName;

    // The revision and origin name count too: two decks with the same tiles but revisions 4 and 5
    // are unequal.
    friend bool operator==(const ShortcutDeckSnapshot&, const ShortcutDeckSnapshot&) = default;
};

// A specialization must be declared before its first implicit use, so these declarations belong in
// the header next to the types.
template <>
struct JsonCoder<SyncedShortcutTile::Kind> {
    static JsonValue encode(const SyncedShortcutTile::Kind& kind);
    static SyncedShortcutTile::Kind decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<SyncedShortcutTile> {
    static JsonValue encode(const SyncedShortcutTile& tile);
    static SyncedShortcutTile decode(const JsonValue& value, const CodingPath& path);
};

template <>
struct JsonCoder<ShortcutDeckSnapshot> {
    static JsonValue encode(const ShortcutDeckSnapshot& deck);
    static ShortcutDeckSnapshot decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
