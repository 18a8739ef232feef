// Key presses with their owners, taps, chords, typed text and backward deletion.

#include <QString>

#include "companion/input/InputInjector.h"
#include "companion/input/KeyCodeMap.h"
#include "core/support/Uuid.h"
#include "platform/Logging.h"

namespace ravu {

namespace {

using namespace std::chrono_literals;

constexpr auto kChordStepGap = 15ms;
constexpr std::int64_t kMaxDeletions = 4000;
constexpr std::int64_t kDeletionsPerPause = 8;
constexpr auto kDeletionPause = 800us;

}  // namespace

void InputInjector::postKey(const MacKey& key, bool isDown, std::uint64_t modifierFlags, bool autorepeat) {
    platform::KeyStroke stroke{.macKeyCode = key.code, .isDown = isDown, .autorepeat = autorepeat};
    if (key.modifier) {
        stroke.flagsChanged = true;
        stroke.flags = modifierFlags | (isDown ? KeyCodeMap::flag(*key.modifier) : 0);
    } else {
        stroke.flags = modifierFlags;
        if (KeyCodeMap::fnCodes().contains(key.code)) stroke.flags |= platform::EventFlags::kSecondaryFunction;
        if (KeyCodeMap::numpadCodes().contains(key.code)) stroke.flags |= platform::EventFlags::kNumericPad;
    }
    post(stroke);
}

void InputInjector::tapKey(std::string_view keyName, const std::vector<KeyModifier>& modifiers) {
    if (const auto key = KeyCodeMap::key(keyName)) tap(*key, modifiers);
}

void InputInjector::tap(const MacKey& key, const std::vector<KeyModifier>& modifiers) {
    if (m_heldKeys.forget(key.name)) postKey(key, false, 0);
    const std::uint64_t flags = KeyCodeMap::flags(modifiers);
    postKey(key, true, flags);
    postKey(key, false, flags);
}

void InputInjector::typeText(std::string_view text, bool autoPressReturn) {
    if (text.empty()) return;
    const QString unicode = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (m_dryRun) {
        // Typed text is what the user said or wrote; it stays out of the log.
        qCInfo(lcInput, "DRY_RUN typeText: %lld characters", static_cast<long long>(unicode.toUcs4().size()));
        return;
    }
    m_keyboardOutput.type(unicode.toStdU16String());
    if (autoPressReturn) tapKey("return", {});
}

void InputInjector::handleKeyEvent(const KeyEvent& event, const std::string& owner) {
    if (const auto key = KeyCodeMap::key(event.keyName)) {
        handleKey(*key, event.isDown, event.modifiers, event.isRepeat, owner);
    }
}

void InputInjector::handleKey(const MacKey& key, bool isDown, const std::vector<KeyModifier>& modifiers, bool isRepeat,
                              const std::string& owner) {
    const bool modifierKey = key.modifier.has_value();
    if (isDown) {
        if (!m_heldKeys.isHeld(key.name)) {
            if (isRepeat) return;
            m_heldKeys.press(key, owner);
            postKey(key, true, modifierKey ? heldModifierFlags() : KeyCodeMap::flags(modifiers));
        } else if (m_heldKeys.isHeldBy(key.name, owner)) {
            // Only an ordinary key's autorepeat from an owner that holds it is posted again.
            if (isRepeat && !modifierKey) postKey(key, true, KeyCodeMap::flags(modifiers), true);
        } else if (!isRepeat) {
            m_heldKeys.press(key, owner);  // already down for its other owners
        }
        return;
    }

    if (!m_heldKeys.release(key.name, owner)) return;  // only the last owner's release lets it go
    postKey(key, false, modifierKey ? heldModifierFlags() : KeyCodeMap::flags(modifiers));
}

std::vector<KeyModifier> InputInjector::currentHeldModifiers() const { return m_heldKeys.modifiers(); }

void InputInjector::performSteppedChord(std::string_view key, std::string_view modifier) {
    runSteppedChord(key, {std::string(modifier)});
}

void InputInjector::runSteppedChord(std::string_view key, std::vector<std::string> modifiers) {
    const std::uint64_t epoch = m_chordEpoch;
    const std::string owner = "chord-" + Uuid::random().toString();
    // Any modifier name but control, option and shift gives the key the Command flag.
    std::vector<KeyModifier> keyModifiers;
    std::vector<std::optional<MacKey>> modifierKeys;
    for (const std::string& name : modifiers) {
        keyModifiers.push_back(name == "control"  ? KeyModifier::control
                               : name == "option" ? KeyModifier::option
                               : name == "shift"  ? KeyModifier::shift
                                                  : KeyModifier::command);
        modifierKeys.push_back(KeyCodeMap::key(name));
    }
    const auto mainKey = KeyCodeMap::key(key);
    // A name outside the table leaves its steps without a key event; the others still run.
    const auto step = [this, owner](const std::optional<MacKey>& stepKey, bool isDown,
                                    const std::vector<KeyModifier>& flags) {
        if (stepKey) handleKey(*stepKey, isDown, flags, false, owner);
    };
    const auto unchanged = [this, epoch] { return m_chordEpoch == epoch; };
    runPacedSteps(kChordStepGap, {
                                     [=] {
                                         for (const auto& modifierKey : modifierKeys) step(modifierKey, true, {});
                                         return true;
                                     },
                                     [=] {
                                         if (!unchanged()) return false;
                                         step(mainKey, true, keyModifiers);
                                         return true;
                                     },
                                     [=] {
                                         if (!unchanged()) return false;
                                         step(mainKey, false, keyModifiers);
                                         return true;
                                     },
                                     [=] {
                                         if (!unchanged()) return false;
                                         for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
                                             step(*it, false, {});
                                         }
                                         return true;
                                     },
                                 });
}

void InputInjector::performCustomChord(const CustomChord& chord) {
    const auto key = KeyCodeMap::key(chord.keyName);
    if (!key) return;
    if (chord.modifiers.empty()) {
        tap(*key, {});
        return;
    }
    const std::uint64_t epoch = m_chordEpoch;
    const std::string owner = "custom-" + Uuid::random().toString();
    const std::vector<KeyModifier> modifiers = chord.modifiers;
    std::vector<MacKey> modifierKeys;
    for (const KeyModifier modifier : modifiers)
        modifierKeys.push_back(*KeyCodeMap::key(KeyCodeMap::keyName(modifier)));
    // A chord stopped by releaseAll() lets go of what it still holds itself.
    const auto stopped = [this, epoch, owner] {
        if (m_chordEpoch == epoch) return false;
        releaseOwner(owner);
        return true;
    };
    const auto pressModifiers = [this, modifierKeys, owner](bool isDown) {
        auto ordered = modifierKeys;
        if (!isDown) std::reverse(ordered.begin(), ordered.end());
        for (const MacKey& modifierKey : ordered) handleKey(modifierKey, isDown, {}, false, owner);
    };
    runPacedSteps(kChordStepGap, {
                                     [=] {
                                         pressModifiers(true);
                                         return true;
                                     },
                                     [=, this, key = *key] {
                                         if (stopped()) return false;
                                         handleKey(key, true, modifiers, false, owner);
                                         return true;
                                     },
                                     [=, this, key = *key] {
                                         if (stopped()) return false;
                                         handleKey(key, false, modifiers, false, owner);
                                         return true;
                                     },
                                     [=] {
                                         pressModifiers(false);
                                         return true;
                                     },
                                 });
}

void InputInjector::releaseOwner(const std::string& owner) {
    const std::vector<MacKey> held = m_heldKeys.keysHeldBy(owner);
    for (const MacKey& key : held) {
        if (!key.modifier) handleKey(key, false, currentHeldModifiers(), false, owner);
    }
    for (const MacKey& key : held) {
        if (key.modifier) handleKey(key, false, {}, false, owner);
    }
}

void InputInjector::releaseAll() {
    m_keyboardOutput.dropText();
    m_inPhasedScrollGesture = false;
    cancelLocalScrollMomentum(true);
    if (m_leftButtonDown) {
        m_leftButtonDown = false;
        postMouse(platform::MouseEventType::leftUp, pointerLocation(), platform::MouseButtonNumber::left, 1);
    }
    ++m_chordEpoch;  // unsigned: wraps

    const std::vector<MacKey> held = m_heldKeys.keys();
    for (const bool modifiers : {false, true}) {
        for (const MacKey& key : held) {
            if (key.modifier.has_value() != modifiers) continue;
            m_heldKeys.forget(key.name);
            postKey(key, false, heldModifierFlags());
        }
    }
}

void InputInjector::deleteBackward(std::int64_t count) {
    if (count < 1) return;
    count = std::min(count, kMaxDeletions);
    if (m_dryRun) {
        qCInfo(lcInput, "DRY_RUN deleteBackward: %lld", static_cast<long long>(count));
        return;
    }
    const MacKey deleteKey = *KeyCodeMap::key("delete");
    for (std::int64_t done = 1; done <= count; ++done) {
        postKey(deleteKey, true, 0);
        postKey(deleteKey, false, 0);
        if (done % kDeletionsPerPause != 0) continue;
        // At most half a second in all: a short block, unless the presses wait behind text.
        if (m_keyboardOutput.isIdle()) {
            m_backends.clock.block(kDeletionPause);
        } else {
            m_keyboardOutput.pause(kDeletionPause);
        }
    }
}

}  // namespace ravu
