import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// A group whose content shows only while `expanded`. Its header (the chevron and the caller's
// `label`) asks for the other state through expansionRequested(), on a click or, once Tab has
// reached it, on Space, Return or Enter; the owner of the state decides.
ColumnLayout {
    id: group
    required property BrandPalette brand
    property bool expanded: false
    property alias label: labelSlot.data
    default property alias content: body.data
    property real contentTopPadding: 0
    property string accessibleName
    signal expansionRequested(bool expanded)

    Layout.fillWidth: true
    spacing: 0

    Item {
        id: header
        objectName: "disclosureHeader"
        Layout.fillWidth: true
        implicitHeight: headerRow.implicitHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: group.accessibleName
        Accessible.checkable: true
        Accessible.checked: group.expanded
        Accessible.onPressAction: group.expansionRequested(!group.expanded)
        Keys.onSpacePressed: group.expansionRequested(!group.expanded)
        Keys.onReturnPressed: group.expansionRequested(!group.expanded)
        Keys.onEnterPressed: group.expansionRequested(!group.expanded)
        RowLayout {
            id: headerRow
            anchors.fill: parent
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
        }
        FocusRing { brand: group.brand; shown: header.activeFocus; cornerRadius: 4 }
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
