import QtQuick
import Ravu.Ui

// The brand tile: the application icon on a rounded square, or, without one, the radio-waves
// symbol on an elevated tile.
Item {
    id: mark
    required property BrandPalette brand
    property real size: 46
    property string iconName: "icons/com.ravu.companion"
    readonly property real cornerRadius: 0.225 * size
    readonly property bool hasIcon: iconName !== "" && icon.valid

    implicitWidth: size
    implicitHeight: size

    SoftShadow {
        anchors.fill: parent
        visible: mark.hasIcon
        cornerRadius: mark.cornerRadius
        blur: 8
        offsetY: 3
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    SymbolIcon {
        id: icon
        objectName: "brandIcon"
        anchors.fill: parent
        visible: mark.hasIcon
        name: mark.iconName
        size: mark.size
    }
    Rectangle {
        anchors.fill: parent
        visible: mark.hasIcon
        radius: mark.cornerRadius
        color: "transparent"
        border.width: 0.8
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }
    Rectangle {
        objectName: "brandFallbackTile"
        anchors.fill: parent
        visible: !mark.hasIcon
        radius: mark.cornerRadius
        color: mark.brand.surfaceElevated
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
        SymbolIcon {
            anchors.centerIn: parent
            name: "dot.radiowaves.left.and.right"
            size: 0.42 * mark.size
            color: "white"
        }
    }
}
