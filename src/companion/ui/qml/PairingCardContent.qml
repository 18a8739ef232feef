import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The pairing card: the QR code of the pairing URI beside how to pair, the reachability badges,
// the addresses and the pairing commands.
RowLayout {
    id: card
    required property WindowContext view
    readonly property RavuServer server: view.server
    readonly property BrandPalette brand: view.brand
    readonly property bool usbLive: server.attachedUSBDeviceCount >= 1

    Layout.fillWidth: true
    spacing: 18

    Rectangle {
        objectName: "qrTile"
        Layout.alignment: Qt.AlignTop
        visible: code.hasCode
        implicitWidth: code.implicitWidth + 16
        implicitHeight: code.implicitHeight + 16
        radius: 14
        color: "white"
        PairingQRCode {
            id: code
            objectName: "pairingQRCode"
            x: 8
            y: 8
            width: implicitWidth
            height: implicitHeight
            targetSize: 126
            uri: card.server.pairingURI
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        spacing: 8
        Row {
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "dot.radiowaves.left.and.right"
                size: RavuBrand.textSize.subheadline + 2
                color: card.brand.ink
            }
            SectionTitle { brand: card.brand; text: "Discoverable Nearby" }
        }
        Text {
            Layout.fillWidth: true
            text: "Plug in your iPhone or iPad with a USB cable for instant zero-code pairing — or open <b>Ravu</b> nearby for 1-tap Wi-Fi pairing, QR, or Tailscale."
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption
            color: card.brand.inkOpacity(0.64)
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            StatusBadge {
                objectName: "usbBadge"
                brand: card.brand
                title: card.usbLive ? "USB Live" : "USB Ready"
                active: true
                activeColor: card.usbLive ? card.brand.appleGreen : card.brand.appleBlue
            }
            StatusBadge {
                objectName: "wifiBadge"
                brand: card.brand
                title: "Wi-Fi Local"
                active: card.server.endpoints.length > 0
                activeColor: card.brand.appleGreen
            }
            StatusBadge {
                objectName: "tailscaleBadge"
                brand: card.brand
                title: card.server.hasTailscaleEndpoint ? "Tailscale" : "Tailscale Optional"
                active: card.server.hasTailscaleEndpoint
                activeColor: card.brand.appleBlue
            }
        }
        Text {
            objectName: "addressLine"
            Layout.fillWidth: true
            visible: card.server.endpoints.length > 0
            text: TextFormats.addressLine(card.server.endpoints)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: "monospace"
            font.pixelSize: RavuBrand.textSize.caption2
            color: card.brand.inkOpacity(0.45)
        }
        Row {
            topPadding: 2
            spacing: 8
            BrandButton {
                objectName: "copyLinkButton"
                brand: card.brand
                kind: "prominent"
                controlSize: "small"
                text: card.view.copiedLink ? "Copied ✓" : "Copy Link"
                onClicked: card.view.pairingLink.copy()
            }
            BrandButton {
                objectName: "refreshButton"
                brand: card.brand
                controlSize: "small"
                text: "Refresh"
                onClicked: card.server.rebuildPairingURI()
            }
            BrandButton {
                objectName: "resetKeyButton"
                brand: card.brand
                controlSize: "small"
                destructive: true
                text: "Reset Key"
                onClicked: card.server.resetPairingSecret()
            }
        }
    }
}
