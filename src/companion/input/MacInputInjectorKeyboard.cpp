// Key presses with their owners, taps, chords, typed text and backward deletion.

#include <QString>

#include "companion/input/KeyCodeMap.h"
#include "companion/input/MacInputInjector.h"
#include "core/support/UnicodeText.h"
#include "core/support/Uuid.h"
#include "platform/Logging.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;

constexpr auto kChordStepGap = 15ms;
constexpr std::size_t kTextChunkUnits = 20;
constexpr auto kTextChunkPause = 1500us;
constexpr std::int64_t kMaxDeletions = 4000;
constexpr std::int64_t kDeletionsPerPause = 8;
constexpr auto kDeletionPause = 800us;
constexpr std::uint16_t kDeleteKeyCode = 51;

bool isModifierKeyName(std::string_view name) { return KeyCodeMap::modifierKeyNames().contains(name); }

// Chunks of at most `units` UTF-16 units that never split a surrogate pair.
std::vector<std::u16string> utf16Chunks(const std::u16string& text, std::size_t units) {
    std::vector<std::u16string> chunks;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = std::min(units, text.size() - start);
        const std::size_t end = start + length;
        if (end < text.size() && QChar::isHighSurrogate(text[end - 1]) && QChar::isLowSurrogate(text[end])) --length;
        chunks.push_back(text.substr(start, length));
        start += length;
    }
    return chunks;
}

}  // namespace

void MacInputInjector::postKey(const std::string& name, std::uint16_t code, bool isDown, std::uint64_t modifierFlags,
                               bool autorepeat) {
    platform::KeyStroke key{.macKeyCode = code, .isDown = isDown, .autorepeat = autorepeat};
    if (const auto ownFlag = KeyCodeMap::flag(name)) {
        key.flagsChanged = true;
        key.flags = modifierFlags | (isDown ? *ownFlag : 0);
    } else {
        key.flags = modifierFlags;
        if (KeyCodeMap::fnCodes().contains(code)) key.flags |= platform::EventFlags::kSecondaryFunction;
        if (KeyCodeMap::numpadCodes().contains(code)) key.flags |= platform::EventFlags::kNumericPad;
    }
    post(key);
}

void MacInputInjector::tapKey(std::string_view keyName, const std::vector<KeyModifier>& modifiers) {
    const std::string name = lowercased(keyName);
    const auto code = KeyCodeMap::code(name);
    if (!code) return;
    if (m_heldKeys.forget(name)) postKey(name, *code, false, 0);
    const std::uint64_t flags = KeyCodeMap::flags(modifiers);
    postKey(name, *code, true, flags);
    postKey(name, *code, false, flags);
}

void MacInputInjector::typeText(std::string_view text, bool autoPressReturn) {
    if (text.empty()) return;
    const QString unicode = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (m_dryRun) {
        // Typed text is what the user said or wrote; it stays out of the log.
        qCInfo(lcInput, "DRY_RUN typeText: %lld characters", static_cast<long long>(unicode.toUcs4().size()));
        return;
    }
    for (const auto& chunk : utf16Chunks(unicode.toStdU16String(), kTextChunkUnits)) {
        post(platform::UnicodeText{.text = chunk, .isDown = true});
        post(platform::UnicodeText{.text = chunk, .isDown = false});
        m_backends.clock.block(kTextChunkPause);
    }
    if (autoPressReturn) tapKey("return", {});
}

void MacInputInjector::handleKeyEvent(const KeyEvent& event, const std::string& owner) {
    const std::string name = lowercased(event.keyName);
    const auto code = KeyCodeMap::code(name);
    if (!code) return;
    const bool modifierKey = isModifierKeyName(name);

    if (event.isDown) {
        if (!m_heldKeys.isHeld(name)) {
            if (event.isRepeat) return;
            m_heldKeys.press(name, owner);
            const std::uint64_t flags = modifierKey ? heldModifierFlags() : KeyCodeMap::flags(event.modifiers);
            postKey(name, *code, true, flags);
        } else if (m_heldKeys.isHeldBy(name, owner)) {
            // Only an ordinary key's autorepeat from an owner that holds it is posted again.
            if (event.isRepeat && !modifierKey) postKey(name, *code, true, KeyCodeMap::flags(event.modifiers), true);
        } else if (!event.isRepeat) {
            m_heldKeys.press(name, owner);  // already down for its other owners
        }
        return;
    }

    if (!m_heldKeys.release(name, owner)) return;  // only the last owner's release lets it go
    const std::uint64_t flags = modifierKey ? heldModifierFlags() : KeyCodeMap::flags(event.modifiers);
    postKey(name, *code, false, flags);
}

std::vector<KeyModifier> MacInputInjector::currentHeldModifiers() const { return m_heldKeys.modifiers(); }

void MacInputInjector::performSteppedChord(std::string_view key, std::string_view modifier) {
    const std::uint64_t epoch = m_chordEpoch;
    const std::string owner = "chord-" + Uuid::random().toString();
    const KeyModifier keyModifier = modifier == "control"  ? KeyModifier::control
                                    : modifier == "option" ? KeyModifier::option
                                    : modifier == "shift"  ? KeyModifier::shift
                                                           : KeyModifier::command;
    const std::string keyName(key);
    const std::string modifierName(modifier);
    const auto unchanged = [this, epoch] { return m_chordEpoch == epoch; };
    runPacedSteps(kChordStepGap, {
                                     [=, this] {
                                         handleKeyEvent(KeyEvent{modifierName, true, {}, false}, owner);
                                         return true;
                                     },
                                     [=, this] {
                                         if (!unchanged()) return false;
                                         handleKeyEvent(KeyEvent{keyName, true, {keyModifier}, false}, owner);
                                         return true;
                                     },
                                     [=, this] {
                                         if (!unchanged()) return false;
                                         handleKeyEvent(KeyEvent{keyName, false, {keyModifier}, false}, owner);
                                         return true;
                                     },
                                     [=, this] {
                                         if (!unchanged()) return false;
                                         handleKeyEvent(KeyEvent{modifierName, false, {}, false}, owner);
                                         return true;
                                     },
                                 });
}

void MacInputInjector::performCustomChord(const CustomChord& chord) {
    const std::string name = lowercased(chord.keyName);
    if (!KeyCodeMap::code(name)) return;
    if (chord.modifiers.empty()) {
        tapKey(name, {});
        return;
    }
    const std::uint64_t epoch = m_chordEpoch;
    const std::string owner = "custom-" + Uuid::random().toString();
    const std::vector<KeyModifier> modifiers = chord.modifiers;
    // A chord stopped by releaseAll() lets go of what it still holds itself.
    const auto stopped = [this, epoch, owner] {
        if (m_chordEpoch == epoch) return false;
        releaseOwner(owner);
        return true;
    };
    const auto pressModifiers = [this, modifiers, owner](bool isDown) {
        auto ordered = modifiers;
        if (!isDown) std::reverse(ordered.begin(), ordered.end());
        for (const KeyModifier modifier : ordered) {
            handleKeyEvent(KeyEvent{std::string(KeyCodeMap::keyName(modifier)), isDown, {}, false}, owner);
        }
    };
    runPacedSteps(kChordStepGap, {
                                     [=] {
                                         pressModifiers(true);
                                         return true;
                                     },
                                     [=, this] {
                                         if (stopped()) return false;
                                         handleKeyEvent(KeyEvent{name, true, modifiers, false}, owner);
                                         return true;
                                     },
                                     [=, this] {
                                         if (stopped()) return false;
                                         handleKeyEvent(KeyEvent{name, false, modifiers, false}, owner);
                                         return true;
                                     },
                                     [=] {
                                         pressModifiers(false);
                                         return true;
                                     },
                                 });
}

void MacInputInjector::releaseOwner(const std::string& owner) {
    const std::vector<std::string> held = m_heldKeys.keysHeldBy(owner);
    for (const auto& name : held) {
        if (!isModifierKeyName(name)) handleKeyEvent(KeyEvent{name, false, currentHeldModifiers(), false}, owner);
    }
    for (const auto& name : held) {
        if (isModifierKeyName(name)) handleKeyEvent(KeyEvent{name, false, {}, false}, owner);
    }
}

void MacInputInjector::releaseAll() {
    m_inPhasedScrollGesture = false;
    cancelLocalScrollMomentum(true);
    if (m_leftButtonDown) {
        m_leftButtonDown = false;
        postMouse(platform::MouseEventType::leftUp, pointerLocation(), platform::MouseButtonNumber::left, 1);
    }
    ++m_chordEpoch;  // unsigned: wraps

    const std::vector<std::string> held = m_heldKeys.keys();
    for (const bool modifiers : {false, true}) {
        for (const auto& name : held) {
            if (isModifierKeyName(name) != modifiers) continue;
            m_heldKeys.forget(name);
            postKey(name, *KeyCodeMap::code(name), false, heldModifierFlags());
        }
    }
}

void MacInputInjector::deleteBackward(std::int64_t count) {
    if (count < 1) return;
    count = std::min(count, kMaxDeletions);
    if (m_dryRun) {
        qCInfo(lcInput, "DRY_RUN deleteBackward: %lld", static_cast<long long>(count));
        return;
    }
    for (std::int64_t done = 1; done <= count; ++done) {
        postKey("delete", kDeleteKeyCode, true, 0);
        postKey("delete", kDeleteKeyCode, false, 0);
        if (done % kDeletionsPerPause == 0) m_backends.clock.block(kDeletionPause);
    }
}

}  // namespace ravu
