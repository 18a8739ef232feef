#pragma once

// The string enumerations carried by control messages and by the settings record.

#include <array>
#include <string_view>

#include "core/support/StringEnum.h"

namespace ravu {

enum class ClientPlatform { iPhone, iPad, visionPro, watch, mac };

enum class RailAction {
    escape,
    returnKey,
    space,
    tab,
    copy,
    paste,
    undo,
    switchApp,
    missionControl,
    screenshot,
    screenshotFull,
    screenshotSelection,
    approve,
    dictateShortcutDown,
    dictateShortcutUp,
};

enum class KeyModifier { command, shift, option, control, fn };

enum class RavuTrackpadGestureAction {
    off,
    missionControl,
    appExpose,
    showDesktop,
    switchSpaceLeft,
    switchSpaceRight,
    navigateBack,
    navigateForward,
    launchpad,
};

// A short label for showing the gesture in a heads-up display; empty for `off`.
std::string_view hudLabel(RavuTrackpadGestureAction action);

template <>
struct EnumNames<ClientPlatform> {
    static constexpr std::array<std::string_view, 5> names = {"iPhone", "iPad", "visionPro", "watch", "mac"};
};

template <>
struct EnumNames<RailAction> {
    static constexpr std::array<std::string_view, 15> names = {
        "escape",
        "returnKey",
        "space",
        "tab",
        "copy",
        "paste",
        "undo",
        "switchApp",
        "missionControl",
        "screenshot",
        "screenshotFull",
        "screenshotSelection",
        "approve",
        "dictateShortcutDown",
        "dictateShortcutUp",
    };
};

template <>
struct EnumNames<KeyModifier> {
    static constexpr std::array<std::string_view, 5> names = {"command", "shift", "option", "control", "fn"};
};

template <>
struct EnumNames<RavuTrackpadGestureAction> {
    static constexpr std::array<std::string_view, 9> names = {
        "off",          "missionControl",  "appExpose", "showDesktop", "switchSpaceLeft", "switchSpaceRight",
        "navigateBack", "navigateForward", "launchpad",
    };
};

}  // namespace ravu
