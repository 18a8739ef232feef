import QtQuick
import Ravu.Ui
import QtQuick.Layouts
import "ClientPlatforms.js" as ClientPlatforms

// One connected device in the Connect tab: its symbol, its name, a USB tag when it is plugged
// in, its kind and the connected dot.
RowLayout {
    id: row
    required property BrandPalette brand
    required property var modelData

    objectName: "deviceRow"
    Layout.fillWidth: true
    spacing: 10

    Rectangle {
        implicitWidth: 28
        implicitHeight: 28
        radius: 8
        color: row.brand.glassFill(0.08)
        SymbolIcon {
            objectName: "platformSymbol"
            anchors.centerIn: parent
            name: ClientPlatforms.symbol(row.modelData.platform)
            size: 14
            color: row.brand.ink
        }
    }
    Text {
        objectName: "deviceName"
        Layout.fillWidth: true
        text: row.modelData.deviceName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: RavuBrand.textSize.subheadline
        font.weight: Font.Medium
        color: row.brand.ink
    }
    Rectangle {
        objectName: "usbTag"
        visible: row.modelData.isUSB
        implicitWidth: usbLabel.implicitWidth + 14
        implicitHeight: usbLabel.implicitHeight + 6
        radius: height / 2
        color: Qt.rgba(row.brand.appleBlue.r, row.brand.appleBlue.g, row.brand.appleBlue.b, 0.16)
        Row {
            id: usbLabel
            anchors.centerIn: parent
            spacing: 3
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cable.connector"
                size: 10
                color: row.brand.appleBlue
            }
            Text {
                text: ConnectTexts.usb
                font.pixelSize: RavuBrand.textSize.caption2
                font.weight: Font.Bold
                color: row.brand.appleBlue
            }
        }
    }
    Text {
        objectName: "platformLabel"
        text: ClientPlatforms.label(row.modelData.platform)
        font.pixelSize: RavuBrand.textSize.caption
        color: row.brand.inkOpacity(0.55)
    }
    Rectangle {
        implicitWidth: 7
        implicitHeight: 7
        radius: 3.5
        color: row.brand.appleGreen
    }
}
