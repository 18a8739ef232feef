import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The Display & Power tab: the window's appearance, how the computer stays awake while clients
// use it, and launching at login.
ColumnLayout {
    id: tab
    required property WindowContext view
    readonly property ServerSettings settings: view.settings
    readonly property PowerModeChoice power: view.powerMode
    readonly property BrandPalette brand: view.brand
    readonly property string appearanceMode: view.appearance.appearanceMode
    readonly property var appearanceOptions: [
        { value: "system", title: "System" },
        { value: "light", title: "Light" },
        { value: "dark", title: "Dark" }
    ]
    readonly property var powerOptions: [
        { value: "systemDefault", title: "Default" },
        { value: "keepSystemAwake", title: "Stay Awake" },
        { value: "keepDisplayAwake", title: "Always On" }
    ]

    readonly property var powerCaptions: ({
        systemDefault: "The desktop manages sleep normally. Moving the trackpad or tapping Wake Mac in Ravu wakes dimmed displays instantly.",
        keepSystemAwake: "Recommended: Mac stays awake in the background so builds, Tailscale, and Ravu stay connected — display can dim and wakes instantly on touch.",
        keepDisplayAwake: "Keeps both your Mac and display awake so the screen never dims or auto-locks during couch, Vision Pro, or long remote sessions."
    })

    spacing: 14

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            SectionTitle { brand: tab.brand; text: "Appearance" }
            SegmentedBar {
                objectName: "appearanceBar"
                brand: tab.brand
                options: tab.appearanceOptions
                selection: tab.appearanceMode
                onChosen: value => tab.view.appearance.appearanceModeRaw = value
            }
            Text {
                objectName: "appearanceCaption"
                Layout.fillWidth: true
                text: tab.appearanceMode === "system" ? "Automatically follows your Mac's System Light & Dark Mode."
                    : "Always uses " + (tab.appearanceMode === "dark" ? "Dark" : "Light") + " appearance for Ravu on this Mac."
                wrapMode: Text.Wrap
                font.pixelSize: RavuBrand.textSize.caption
                color: tab.brand.inkOpacity(0.58)
            }
        }
    }

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                SectionTitle { brand: tab.brand; text: "Mac Display & Power" }
                Item { Layout.fillWidth: true }
                BrandButton {
                    objectName: "powerSettingsButton"
                    brand: tab.brand
                    controlSize: "mini"
                    text: "Lock & Battery Settings…"
                    onClicked: tab.view.shell.openPowerSettings()
                }
            }
            SegmentedBar {
                objectName: "powerBar"
                brand: tab.brand
                options: tab.powerOptions
                selection: tab.power.shownMode
                onChosen: value => tab.power.choose(value)
            }
            Text {
                objectName: "powerCaption"
                Layout.fillWidth: true
                text: tab.powerCaptions[tab.power.shownMode]
                wrapMode: Text.Wrap
                font.pixelSize: RavuBrand.textSize.caption
                color: tab.brand.inkOpacity(0.58)
            }
            HairlineDivider { brand: tab.brand; visible: battery.visible }
            SwitchRow {
                id: battery
                objectName: "keepAwakeOnBattery"
                visible: tab.power.batterySwitchShown
                brand: tab.brand
                title: "Keep Awake on Battery"
                explanation: "Keeps laptops awake even when unplugged. For closed-lid clamshell use, plug into power or an external/virtual display."
                checked: tab.settings.keepAwakeOnBattery
                onToggled: value => tab.settings.write("keepAwakeOnBattery", value)
            }
        }
    }

    Card {
        brand: tab.brand
        SwitchRow {
            objectName: "launchAtLogin"
            brand: tab.brand
            title: "Launch Ravu at Login"
            explanation: "Starts silently in your tray whenever you log in."
            checked: tab.view.server.permissions.launchAtLoginEnabled
            onToggled: tab.view.server.permissions.toggleLaunchAtLogin()
        }
    }
}
