pragma Singleton
import QtQuick

// Every text of the Controls tab. The touchpad settings copied in are the desktop's own.
QtObject {
    readonly property string trackpad: "Trackpad & Scroll"
    readonly property string syncFromDesktop: "Sync from Desktop"
    readonly property string pointerSpeed: "Pointer Speed"
    readonly property string scrollSpeed: "Scroll Speed"
    readonly property string matchDesktop: "Match Desktop Touchpad"
    readonly property string matchDesktopDetail: "Automatically mirrors Natural Scrolling, Tap to Click & Right Click from the desktop's touchpad settings."
    readonly property string edgeScroll: "Edge Scroll (Right & Bottom Rim)"
    readonly property string edgeScrollDetail: "Slide one finger along the right or bottom edge of the trackpad for precision scrolling."
    readonly property string overrides: "Customize Gestures & Overrides"
    readonly property string syncedWithDesktop: "Synced with Desktop"
    readonly property string custom: "Custom"
    readonly property string naturalScrolling: "Natural Scrolling"
    readonly property string momentum: "Inertial Scroll Momentum"
    readonly property string pinch: "Pinch to Zoom (Two Fingers)"
    readonly property string pencilHover: "Apple Pencil Hover Moves Pointer"
    readonly property var vertical: [
        { value: "off", title: "Off" },
        { value: "missionControlAndExpose", title: "Window Overview & App Windows" }
    ]
    readonly property var horizontal: [
        { value: "off", title: "Off" },
        { value: "switchDesktops", title: "Switch Desktops" },
        { value: "navigatePages", title: "Swipe Pages" }
    ]
    readonly property string threeFingerVertical: "3-Finger Up/Down"
    readonly property string threeFingerHorizontal: "3-Finger Left/Right"
    readonly property string fourFingerVertical: "4-Finger Up/Down"
    readonly property string fourFingerHorizontal: "4-Finger Left/Right"

    readonly property string screenshots: "Screenshots & Clipboard"
    readonly property string screenshotsDetail: "Full Screen and Select Area screenshots copy straight to this computer's clipboard and light up the Paste button on iPhone & iPad."
    readonly property string autoPaste: "Auto-Paste After Screenshot (Ctrl+V)"
    readonly property string autoPasteDetail: "Optional for terminal workflows like Claude Code. Leave off to paste manually anywhere."
}
