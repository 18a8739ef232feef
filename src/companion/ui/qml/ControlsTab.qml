import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The Controls tab: pointer and scroll speed, the trackpad behaviours and gestures, screenshot
// auto-paste. Every control shows the server's settings and writes its field back at once.
ColumnLayout {
    id: tab
    required property WindowContext view
    readonly property ServerSettings settings: view.settings
    readonly property BrandPalette brand: view.brand
    readonly property var vertical: [
        { value: "off", title: "Off" },
        { value: "missionControlAndExpose", title: "Mission Control & Exposé" }
    ]
    readonly property var horizontal: [
        { value: "off", title: "Off" },
        { value: "switchDesktops", title: "Switch Desktops" },
        { value: "navigatePages", title: "Swipe Pages" }
    ]

    spacing: 14

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 13
            RowLayout {
                Layout.fillWidth: true
                SectionTitle { brand: tab.brand; text: "Trackpad & Scroll" }
                Item { Layout.fillWidth: true }
                BrandButton {
                    objectName: "syncButton"
                    brand: tab.brand
                    controlSize: "mini"
                    text: "Sync from Mac"
                    onClicked: tab.view.trackpad.syncFromDesktop()
                }
            }
            SpeedRow {
                objectName: "pointerSpeed"
                brand: tab.brand
                title: "Pointer Speed"
                from: 0.6
                to: 3.5
                value: tab.settings.pointerSpeed
                onMoved: value => tab.settings.write("pointerSpeed", value)
            }
            SpeedRow {
                objectName: "scrollSpeed"
                brand: tab.brand
                title: "Scroll Speed"
                from: 0.5
                to: 3.0
                value: tab.settings.scrollSpeed
                onMoved: value => tab.settings.write("scrollSpeed", value)
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "matchTrackpad"
                brand: tab.brand
                title: "Match Mac System Trackpad"
                explanation: "Automatically mirrors Natural Scrolling, Tap to Click & Right Click from the desktop's touchpad settings."
                checked: tab.view.trackpad.followsDesktop
                onToggled: value => tab.view.trackpad.setFollowsDesktop(value)
            }
            SwitchRow {
                objectName: "edgeScroll"
                brand: tab.brand
                title: "Edge Scroll (Right & Bottom Rim)"
                explanation: "Slide one finger along the right or bottom edge of the trackpad for precision scrolling."
                checked: tab.settings.edgeScrollEnabled
                onToggled: value => tab.settings.write("edgeScrollEnabled", value)
            }
            HairlineDivider { brand: tab.brand }
            TrackpadOverrides { view: tab.view; vertical: tab.vertical; horizontal: tab.horizontal }
        }
    }

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 11
            SectionTitle { brand: tab.brand; text: "Screenshots & Clipboard" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolIcon { name: "doc.on.clipboard"; size: 16; color: tab.brand.appleGreen }
                Text {
                    Layout.fillWidth: true
                    text: "Full Screen and Select Area screenshots copy straight to your Mac clipboard and light up the Paste button on iPhone & iPad."
                    wrapMode: Text.Wrap
                    font.pixelSize: RavuBrand.textSize.caption
                    color: tab.brand.inkOpacity(0.64)
                }
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "autoPaste"
                brand: tab.brand
                title: "Auto-Paste After Screenshot (Ctrl+V)"
                explanation: "Optional for terminal workflows like Claude Code. Leave off to paste manually anywhere."
                checked: tab.settings.screenshotAutoPaste
                onToggled: value => tab.settings.write("screenshotAutoPaste", value)
            }
        }
    }
}
