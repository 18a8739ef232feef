/*
 * Converts shortcut decks to JSON and back, one coder per level: the deck coder hands its tiles to
 * the tile coder, which hands the kind to the union coder. The kind travels under its case name,
 * with the payload under the key "_0". Decoding carries a path down the same levels, so that an
 * error can name the place in the document.
 */
#include "core/protocol/ShortcutDeck.h"

#include <array>

namespace ravu {

namespace {

// Case names in the order of SyncedShortcutTile::Kind's alternatives.
constexpr std::array<std::string_view, 2> kKindCases = {"rail", "chord"};

}  // namespace

// The variant index picks the name, so a RailAction is written as "rail" (index 0) and a
// CustomChord as "chord" (index 1).
JsonValue JsonCoder<SyncedShortcutTile::Kind>::encode(const SyncedShortcutTile::Kind& kind) {
    return std::visit(
        [&](const auto& payload) {
            return encodeUnionCase(kKindCases[kind.index()], JsonObjectWriter().field("_0", payload).take());
        },
        kind);
}

SyncedShortcutTile::Kind JsonCoder<SyncedShortcutTile::Kind>::decode(const JsonValue& value, const CodingPath& path) {
    const auto member = readUnionMember(value, path, kKindCases);
    const JsonObjectReader payload(member.value, path.key(member.caseName));
    // Whatever is not index 0 is read as a chord. A third alternative needs its own branch here as
    // well as a name in kKindCases.
    if (member.caseIndex == 0) return payload.required<RailAction>("_0");
    return payload.required<CustomChord>("_0");
}

JsonValue JsonCoder<SyncedShortcutTile>::encode(const SyncedShortcutTile& tile) {
    return JsonObjectWriter()
        .field("id", tile.id)
        .field("title", tile.title)
        .field("symbol", tile.symbol)
        .field("kind", tile.kind)
        .field("isPinned", tile.isPinned)
        .field("heavyHaptic", tile.heavyHaptic)
        .optionalField("accent", tile.accent)
        .take();
}

SyncedShortcutTile JsonCoder<SyncedShortcutTile>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    // Read in declaration order, so the first bad member is the one reported.
    auto id = reader.required<Uuid>("id");
    auto title = reader.required<std::string>("title");
    auto symbol = reader.required<std::string>("symbol");
    auto kind = reader.required<SyncedShortcutTile::Kind>("kind");
    const bool isPinned = reader.required<bool>("isPinned");
    const bool heavyHaptic = reader.required<bool>("heavyHaptic");
    // C++ leaves the evaluation order of arguments open, which is why the other members were read
    // into locals first; a single read is left in the call.
    return SyncedShortcutTile(id, std::move(title), std::move(symbol), std::move(kind), isPinned, heavyHaptic,
                              reader.optional<std::string>("accent"));
}

JsonValue JsonCoder<ShortcutDeckSnapshot>::encode(const ShortcutDeckSnapshot& deck) {
    return JsonObjectWriter()
        .field("revision", deck.revision)
        .field("tiles", deck.tiles)
        .optionalField("originDeviceName", deck.originDeviceName)
        .take();
}

ShortcutDeckSnapshot JsonCoder<ShortcutDeckSnapshot>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    const auto revision = reader.required<std::int64_t>("revision");
    auto tiles = reader.required<std::vector<SyncedShortcutTile>>("tiles");
    return ShortcutDeckSnapshot(revision, std::move(tiles), reader.optional<std::string>("originDeviceName"));
}

}  // namespace ravu
