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

    spacing: 14

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 13
            RowLayout {
                Layout.fillWidth: true
                SectionTitle { brand: tab.brand; text: ControlsTexts.trackpad }
                Item { Layout.fillWidth: true }
                BrandButton {
                    objectName: "syncButton"
                    brand: tab.brand
                    controlSize: "mini"
                    text: ControlsTexts.syncFromDesktop
                    onClicked: tab.view.trackpad.syncFromDesktop()
                }
            }
            SpeedRow {
                objectName: "pointerSpeed"
                brand: tab.brand
                title: ControlsTexts.pointerSpeed
                from: 0.6
                to: 3.5
                value: tab.settings.pointerSpeed
                onMoved: value => tab.settings.write("pointerSpeed", value)
            }
            SpeedRow {
                objectName: "scrollSpeed"
                brand: tab.brand
                title: ControlsTexts.scrollSpeed
                from: 0.5
                to: 3.0
                value: tab.settings.scrollSpeed
                onMoved: value => tab.settings.write("scrollSpeed", value)
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "matchTrackpad"
                brand: tab.brand
                title: ControlsTexts.matchDesktop
                explanation: ControlsTexts.matchDesktopDetail
                checked: tab.view.trackpad.followsDesktop
                onToggled: value => tab.view.trackpad.setFollowsDesktop(value)
            }
            SwitchRow {
                objectName: "edgeScroll"
                brand: tab.brand
                title: ControlsTexts.edgeScroll
                explanation: ControlsTexts.edgeScrollDetail
                checked: tab.settings.edgeScrollEnabled
                onToggled: value => tab.settings.write("edgeScrollEnabled", value)
            }
            HairlineDivider { brand: tab.brand }
            TrackpadOverrides { view: tab.view }
        }
    }

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 11
            SectionTitle { brand: tab.brand; text: ControlsTexts.screenshots }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolIcon { name: "doc.on.clipboard"; size: 16; color: tab.brand.appleGreen }
                Text {
                    Layout.fillWidth: true
                    text: ControlsTexts.screenshotsDetail
                    wrapMode: Text.Wrap
                    font.pixelSize: RavuBrand.textSize.caption
                    color: tab.brand.inkOpacity(0.64)
                }
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "autoPaste"
                brand: tab.brand
                title: ControlsTexts.autoPaste
                explanation: ControlsTexts.autoPasteDetail
                checked: tab.settings.screenshotAutoPaste
                onToggled: value => tab.settings.write("screenshotAutoPaste", value)
            }
        }
    }
}
