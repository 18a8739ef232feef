pragma Singleton
import QtQuick

// Every text of the Display & Power tab.
QtObject {
    readonly property string appearance: "Appearance"
    readonly property var appearanceOptions: [
        { value: "system", title: "System" },
        { value: "light", title: "Light" },
        { value: "dark", title: "Dark" }
    ]
    function appearanceCaption(mode: string): string {
        if (mode === "light") return "Always uses Light appearance for Ravu on this computer."
        if (mode === "dark") return "Always uses Dark appearance for Ravu on this computer."
        return "Automatically follows your desktop's System Light & Dark Mode."
    }

    readonly property string power: "Computer Display & Power"
    readonly property string powerSettings: "Lock & Battery Settings…"
    readonly property var powerOptions: [
        { value: "systemDefault", title: "Default" },
        { value: "keepSystemAwake", title: "Stay Awake" },
        { value: "keepDisplayAwake", title: "Always On" }
    ]
    function powerCaption(mode: string): string {
        switch (mode) {
        case "keepSystemAwake": return "Recommended: the computer stays awake in the background so builds, Tailscale, and Ravu stay connected — display can dim and wakes instantly on touch."
        case "keepDisplayAwake": return "Keeps both the computer and its display awake so the screen never dims or auto-locks during couch, Vision Pro, or long remote sessions."
        default: return "The desktop manages sleep normally. Moving the trackpad or tapping Wake Mac in Ravu wakes dimmed displays instantly."
        }
    }
    readonly property string battery: "Keep Awake on Battery"
    readonly property string batteryDetail: "Keeps laptops awake even when unplugged. For closed-lid clamshell use, plug into power or an external/virtual display."

    readonly property string launchAtLogin: "Launch Ravu at Login"
    function launchAtLoginDetail(installed: bool, hasTray: bool): string {
        if (!installed) return "Not turned on by itself: this Ravu runs from a build folder, and the login entry would point into it."
        return hasTray ? "Starts silently in your tray whenever you log in." : "Opens this window whenever you log in."
    }
}
