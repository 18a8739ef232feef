/*
 * Fixes the JSON form of a shortcut deck and the errors its decoder reports. Decks are encoded and
 * decoded again, or hand-written JSON with one fault is decoded and the kind and path of the error
 * are compared. Each tile's kind is an object whose single recognised key names the case, rail or
 * chord, with the value under "_0".
 */
#include <gtest/gtest.h>

#include "core/protocol/ShortcutDeck.h"
#include "testing/CodingTestSupport.h"

namespace ravu {
namespace {

using testing::decodeFailure;
using testing::encodedJson;
using testing::joinedPath;

constexpr std::string_view kTileId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// Pastes kindJson unquoted into a one-tile deck that is otherwise valid, so a failure can come
// from the kind alone and its path starts with tiles/0/kind. The optional accent is left out.
std::string deckWithKind(std::string_view kindJson) {
    return R"({"revision": 3, "tiles": [{"id": ")" + std::string(kTileId) +
           R"(", "title": "Approve", "symbol": "checkmark", "isPinned": true, "heavyHaptic": false, "kind": )" +
           std::string(kindJson) + "}]}";
}

TEST(ShortcutDeck, DeckWithBothTileKindsRoundTrips) {
    // One tile of each kind, one with an accent and one without, so both forms of the optional
    // member are written.
    const ShortcutDeckSnapshot deck(
        42,
        {SyncedShortcutTile(*Uuid::parse(kTileId), "Approve", "checkmark", RailAction::approve, true, false),
         SyncedShortcutTile(Uuid::random(), "Save", "square.and.arrow.down",
                            CustomChord{.keyName = "s", .modifiers = {KeyModifier::command, KeyModifier::shift}}, false,
                            true, "orange")},
        "Kitchen iPad");
    const JsonValue json = encodedJson(deck);
    EXPECT_EQ(json["tiles"][0]["kind"], JsonValue::parse(R"({"rail": {"_0": "approve"}})"));
    EXPECT_EQ(json["tiles"][1]["kind"],
              JsonValue::parse(R"({"chord": {"_0": {"keyName": "s", "modifiers": ["command", "shift"]}}})"));
    // An unset accent leaves no key at all, not a null.
    EXPECT_FALSE(json["tiles"][0].contains("accent"));
    EXPECT_EQ(json["tiles"][1]["accent"], "orange");
    // Going through text, not just the JSON value, also covers printing and parsing.
    EXPECT_EQ(decodeJsonText<ShortcutDeckSnapshot>(json.dump()), deck);
}

TEST(ShortcutDeck, OptionalMembersAbsentWhenMissingOrNull) {
    for (const std::string_view text :
         {R"({"revision": 0, "tiles": []})", R"({"revision": 0, "tiles": [], "originDeviceName": null})"}) {
        const auto deck = decodeJsonText<ShortcutDeckSnapshot>(text);
        EXPECT_EQ(deck, ShortcutDeckSnapshot(0, {})) << text;
        // Null and missing become the same deck, so a null that was read is not written back.
        EXPECT_EQ(encodedJson(deck), JsonValue::parse(R"({"revision": 0, "tiles": []})"));
    }
    const auto deck = decodeJsonText<ShortcutDeckSnapshot>(deckWithKind(R"({"rail": {"_0": "copy"}})"));
    EXPECT_EQ(deck.tiles.at(0).accent, std::nullopt);
}

TEST(ShortcutDeck, KindEnvelope) {
    // The unknown "x" inside the rail is ignored. "Chord" with a capital is not a known case, so
    // it is not counted and its value 5 is not examined; one recognised key remains.
    const auto railWithExtra =
        decodeJsonText<ShortcutDeckSnapshot>(deckWithKind(R"({"rail": {"_0": "undo", "x": 1}, "Chord": 5})"));
    EXPECT_EQ(railWithExtra.tiles.at(0).kind, SyncedShortcutTile::Kind{RailAction::undo});

    // Two recognised keys or none fail at the kind itself. Once one case is found, the path goes
    // on into it: a missing "_0" is keyNotFound, a string in place of the object is typeMismatch,
    // and a string that names no rail action is dataCorrupted.
    const struct {
        std::string_view kind;
        DecodingErrorKind error;
        std::string_view path;
    } failures[] = {
        {R"({"rail": {"_0": "copy"}, "chord": {"_0": {"keyName": "c", "modifiers": []}}})",
         DecodingErrorKind::typeMismatch, "tiles/0/kind"},
        {R"({})", DecodingErrorKind::typeMismatch, "tiles/0/kind"},
        {R"({"Rail": {"_0": "copy"}})", DecodingErrorKind::typeMismatch, "tiles/0/kind"},
        {R"({"rail": {}})", DecodingErrorKind::keyNotFound, "tiles/0/kind/rail/_0"},
        {R"({"rail": "copy"})", DecodingErrorKind::typeMismatch, "tiles/0/kind/rail"},
        {R"({"rail": {"_0": "paste-special"}})", DecodingErrorKind::dataCorrupted, "tiles/0/kind/rail/_0"},
        {R"({"chord": {"_0": {"keyName": "c"}}})", DecodingErrorKind::keyNotFound, "tiles/0/kind/chord/_0/modifiers"},
    };
    for (const auto& [kind, error, path] : failures) {
        const auto failure = decodeFailure<ShortcutDeckSnapshot>(deckWithKind(kind));
        EXPECT_EQ(failure.kind(), error) << kind;
        // The path joins keys and array indexes with slashes, so the first tile is tiles/0.
        EXPECT_EQ(joinedPath(failure), path) << kind;
    }
    // The same wording covers no key as well as too many.
    EXPECT_EQ(decodeFailure<ShortcutDeckSnapshot>(deckWithKind("{}")).description(),
              "Invalid number of keys found, expected one.");
}

TEST(ShortcutDeck, RequiredMembers) {
    // Each text has a single fault, so the result does not depend on the order in which members
    // are read. A missing member gives keyNotFound, while null in a required one gives
    // valueNotFound. 1.5 is a number but no whole one, and "not-a-uuid" is a string but no UUID,
    // so both are dataCorrupted rather than typeMismatch.
    const struct {
        std::string_view text;
        DecodingErrorKind error;
        std::string_view path;
    } failures[] = {
        {R"({"tiles": []})", DecodingErrorKind::keyNotFound, "revision"},
        {R"({"revision": 1})", DecodingErrorKind::keyNotFound, "tiles"},
        {R"({"revision": 1.5, "tiles": []})", DecodingErrorKind::dataCorrupted, "revision"},
        {R"({"revision": 1, "tiles": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "title": "t", "symbol": "s",
             "kind": {"rail": {"_0": "tab"}}, "heavyHaptic": true}]})",
         DecodingErrorKind::keyNotFound, "tiles/0/isPinned"},
        {R"({"revision": 1, "tiles": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "title": "t", "symbol": "s",
             "kind": {"rail": {"_0": "tab"}}, "isPinned": true, "heavyHaptic": null}]})",
         DecodingErrorKind::valueNotFound, "tiles/0/heavyHaptic"},
        {R"({"revision": 1, "tiles": [{"id": "not-a-uuid", "title": "t", "symbol": "s",
             "kind": {"rail": {"_0": "tab"}}, "isPinned": true, "heavyHaptic": true}]})",
         DecodingErrorKind::dataCorrupted, "tiles/0/id"},
    };
    for (const auto& [text, error, path] : failures) {
        const auto failure = decodeFailure<ShortcutDeckSnapshot>(text);
        EXPECT_EQ(failure.kind(), error) << text;
        EXPECT_EQ(joinedPath(failure), path) << text;
    }
}

TEST(ShortcutDeck, EqualityIsFieldByFieldWithChordModifierOrder) {
    const SyncedShortcutTile::Kind commandShift = CustomChord{"z", {KeyModifier::command, KeyModifier::shift}};
    const SyncedShortcutTile::Kind shiftCommand = CustomChord{"z", {KeyModifier::shift, KeyModifier::command}};
    // Modifiers are compared as a sequence, not a set: the same keys in another order make a
    // different chord.
    EXPECT_NE(commandShift, shiftCommand);
    EXPECT_NE(SyncedShortcutTile::Kind{RailAction::copy}, SyncedShortcutTile::Kind{RailAction::paste});

    const SyncedShortcutTile tile(Uuid::random(), "t", "s", RailAction::copy, false, false);
    // Copying keeps the random id, so the accent is the one difference between the two tiles.
    SyncedShortcutTile accented = tile;
    accented.accent = "";
    EXPECT_NE(tile, accented);  // an empty accent is still an accent
    const ShortcutDeckSnapshot deck(1, {tile});
    // Same approach for the deck: revision and tiles stay equal and the device name alone differs.
    ShortcutDeckSnapshot named = deck;
    named.originDeviceName = "Phone";
    EXPECT_NE(deck, named);
}

}  // namespace
}  // namespace ravu
