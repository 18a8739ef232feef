import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The "Customize Gestures & Overrides" group of the Controls tab. Changing Natural Scrolling
// also ends following the desktop's touchpad settings (two settings changes, in that order);
// nothing else here touches that flag.
DisclosureGroup {
    id: group
    required property WindowContext view
    readonly property ServerSettings settings: view.settings

    objectName: "overrides"
    brand: view.brand
    expanded: view.showTrackpadOverrides
    contentTopPadding: 8
    accessibleName: ControlsTexts.overrides
    onExpansionRequested: expanded => group.view.showTrackpadOverrides = expanded
    label: RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: ControlsTexts.overrides
            font.pixelSize: RavuBrand.textSize.caption
            font.weight: Font.DemiBold
            color: group.brand.inkOpacity(0.75)
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "overridesStatus"
            text: group.view.trackpad.followsDesktop ? ControlsTexts.syncedWithDesktop : ControlsTexts.custom
            font.pixelSize: RavuBrand.textSize.caption2
            font.weight: Font.Medium
            color: group.brand.inkOpacity(0.48)
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 11
        SwitchRow {
            objectName: "naturalScrolling"
            brand: group.brand
            plain: true
            title: ControlsTexts.naturalScrolling
            checked: group.settings.naturalScrolling
            onToggled: value => group.view.trackpad.setNaturalScrolling(value)
        }
        SwitchRow {
            objectName: "momentum"
            brand: group.brand
            plain: true
            title: ControlsTexts.momentum
            checked: group.settings.scrollMomentumEnabled
            onToggled: value => group.settings.write("scrollMomentumEnabled", value)
        }
        SwitchRow {
            objectName: "pinch"
            brand: group.brand
            plain: true
            title: ControlsTexts.pinch
            checked: group.settings.pinchToZoomEnabled
            onToggled: value => group.settings.write("pinchToZoomEnabled", value)
        }
        SwitchRow {
            objectName: "pencilHover"
            brand: group.brand
            plain: true
            title: ControlsTexts.pencilHover
            checked: group.settings.pencilHoverMovesPointer
            onToggled: value => group.settings.write("pencilHoverMovesPointer", value)
        }
        HairlineDivider { brand: group.brand }
        Repeater {
            model: [
            // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
            // qmllint disable unqualified
                { key: "threeFingerVertSwipe", title: ControlsTexts.threeFingerVertical, options: ControlsTexts.vertical },
                { key: "threeFingerHorizSwipe", title: ControlsTexts.threeFingerHorizontal, options: ControlsTexts.horizontal },
                { key: "fourFingerVertSwipe", title: ControlsTexts.fourFingerVertical, options: ControlsTexts.vertical },
                { key: "fourFingerHorizSwipe", title: ControlsTexts.fourFingerHorizontal, options: ControlsTexts.horizontal }
            ]
            PickerRow {
                required property var modelData
                objectName: modelData.key
                brand: group.brand
                title: modelData.title
                options: modelData.options
                selection: group.settings[modelData.key]
                onPicked: value => group.settings.write(modelData.key, value)
            }
            // qmllint enable unqualified
        }
    }
}
