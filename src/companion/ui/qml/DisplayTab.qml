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


    spacing: 14

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            SectionTitle { brand: tab.brand; text: DisplayTexts.appearance }
            SegmentedBar {
                objectName: "appearanceBar"
                brand: tab.brand
                options: DisplayTexts.appearanceOptions
                accessibleName: DisplayTexts.appearance
                selection: tab.appearanceMode
                onChosen: value => tab.view.appearance.appearanceModeRaw = value
            }
            Text {
                objectName: "appearanceCaption"
                Layout.fillWidth: true
                text: DisplayTexts.appearanceCaption(tab.appearanceMode)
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
                SectionTitle { brand: tab.brand; text: DisplayTexts.power }
                Item { Layout.fillWidth: true }
                BrandButton {
                    objectName: "powerSettingsButton"
                    brand: tab.brand
                    controlSize: "mini"
                    text: DisplayTexts.powerSettings
                    onClicked: tab.view.shell.openPowerSettings()
                }
            }
            SegmentedBar {
                objectName: "powerBar"
                brand: tab.brand
                options: DisplayTexts.powerOptions
                accessibleName: DisplayTexts.power
                selection: tab.power.shownMode
                onChosen: value => tab.power.choose(value)
            }
            Text {
                objectName: "powerCaption"
                Layout.fillWidth: true
                text: DisplayTexts.powerCaption(tab.power.shownMode)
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
                title: DisplayTexts.battery
                explanation: DisplayTexts.batteryDetail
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
            title: DisplayTexts.launchAtLogin
            explanation: DisplayTexts.launchAtLoginDetail(tab.view.server.permissions.runsInstalled, tab.view.shell.hasTray)
            checked: tab.view.server.permissions.launchAtLoginEnabled
            onToggled: tab.view.server.permissions.toggleLaunchAtLogin()
        }
    }
}
