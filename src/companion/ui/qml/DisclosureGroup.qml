import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// A group whose content shows only while `expanded`. Its header (the chevron and the caller's
// `label`) asks for the other state through expansionRequested(); the owner of the state decides.
ColumnLayout {
    id: group
    required property BrandPalette brand
    property bool expanded: false
    property alias label: labelSlot.data
    default property alias content: body.data
    property real contentTopPadding: 0
    signal expansionRequested(bool expanded)

    Layout.fillWidth: true
    spacing: 0

    RowLayout {
        objectName: "disclosureHeader"
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            name: "chevron.right"
            size: 10
            color: group.brand.inkOpacity(0.6)
            rotation: group.expanded ? 90 : 0
            Behavior on rotation { NumberAnimation { duration: 150 } }
        }
        RowLayout {
            id: labelSlot
            Layout.fillWidth: true
            spacing: 6
        }
        TapHandler { onTapped: group.expansionRequested(!group.expanded) }
    }
    ColumnLayout {
        id: body
        objectName: "disclosureContent"
        visible: group.expanded
        Layout.fillWidth: true
        Layout.topMargin: group.contentTopPadding
    }
}
