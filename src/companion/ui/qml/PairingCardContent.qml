import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The pairing card: the QR code of the pairing URI (only on demand: it holds the key) beside how
// to pair, the reachability badges, the addresses and the pairing commands. "Reset Key" asks
// first.
RowLayout {
    id: card
    required property WindowContext view
    readonly property RavuServer server: view.server
    readonly property DiscoveryStatus discovery: view.discovery
    readonly property BrandPalette brand: view.brand
    readonly property bool usbLive: server.attachedUSBDeviceCount >= 1
    readonly property bool codeShown: view.pairingCode.shown
    property bool confirmingReset: false

    Layout.fillWidth: true
    spacing: 18

    Rectangle {
        objectName: "qrTile"
        Layout.alignment: Qt.AlignTop
        visible: card.codeShown && code.hasCode
        implicitWidth: code.implicitWidth + 16
        implicitHeight: code.implicitHeight + 16
        radius: 14
        color: "white"
        Accessible.role: Accessible.Graphic
        Accessible.name: ConnectTexts.codeName
        PairingQRCode {
            id: code
            objectName: "pairingQRCode"
            x: 8
            y: 8
            width: implicitWidth
            height: implicitHeight
            targetSize: 126
            uri: card.codeShown ? card.server.pairingURI : ""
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
            SectionTitle {
                objectName: "discoveryTitle"
                brand: card.brand
                text: card.discovery.advertised ? ConnectTexts.discoverable : ConnectTexts.notDiscoverable
            }
        }
        Text {
            Layout.fillWidth: true
            text: ConnectTexts.howToPair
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
                title: card.usbLive ? ConnectTexts.usbLive : ConnectTexts.usbReady
                active: true
                activeColor: card.usbLive ? card.brand.appleGreen : card.brand.appleBlue
            }
            StatusBadge {
                objectName: "wifiBadge"
                brand: card.brand
                title: ConnectTexts.wifi
                active: card.discovery.advertised && card.server.endpoints.length > 0
                activeColor: card.brand.appleGreen
            }
            StatusBadge {
                objectName: "tailscaleBadge"
                brand: card.brand
                title: card.server.hasTailscaleEndpoint ? ConnectTexts.tailscale : ConnectTexts.tailscaleOptional
                active: card.server.hasTailscaleEndpoint
                activeColor: card.brand.appleBlue
            }
        }
        Text {
            objectName: "discoveryProblem"
            Layout.fillWidth: true
            visible: text !== ""
            text: ConnectTexts.discoveryProblem(card.discovery.state, card.discovery.reason)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption2
            color: card.discovery.state === "starting" ? card.brand.inkOpacity(0.55) : card.brand.appleOrange
        }
        Text {
            objectName: "addressLine"
            Layout.fillWidth: true
            visible: card.discovery.addresses.length > 0
            text: TextFormats.addressLine(card.discovery.addresses)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: "monospace"
            font.pixelSize: RavuBrand.textSize.caption2
            color: card.brand.inkOpacity(0.45)
            Accessible.role: Accessible.StaticText
            Accessible.name: ConnectTexts.addressesName + ": " + text
        }
        Text {
            objectName: "codeHiddenNote"
            Layout.fillWidth: true
            visible: !card.codeShown
            text: ConnectTexts.codeHidden
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption2
            color: card.brand.inkOpacity(0.55)
        }
        Flow {
            objectName: "pairingCommands"
            visible: !card.confirmingReset
            Layout.fillWidth: true
            topPadding: 2
            spacing: 8
            BrandButton {
                objectName: "showCodeButton"
                brand: card.brand
                controlSize: "small"
                text: card.codeShown ? ConnectTexts.hideCode : ConnectTexts.showCode
                onClicked: card.codeShown ? card.view.pairingCode.hide() : card.view.pairingCode.show()
            }
            BrandButton {
                objectName: "copyLinkButton"
                brand: card.brand
                kind: "prominent"
                controlSize: "small"
                text: card.view.copiedLink ? ConnectTexts.copied : ConnectTexts.copyLink
                Accessible.name: ConnectTexts.copyLink
                onClicked: card.view.pairingLink.copy()
            }
            BrandButton {
                objectName: "refreshButton"
                brand: card.brand
                controlSize: "small"
                text: ConnectTexts.refresh
                onClicked: card.server.rebuildPairingURI()
            }
            BrandButton {
                objectName: "resetKeyButton"
                brand: card.brand
                controlSize: "small"
                destructive: true
                text: ConnectTexts.resetKey
                onClicked: card.confirmingReset = true
            }
        }
        ColumnLayout {
            objectName: "resetConfirmation"
            visible: card.confirmingReset
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: ConnectTexts.resetQuestion
                wrapMode: Text.Wrap
                font.pixelSize: RavuBrand.textSize.caption
                font.weight: Font.DemiBold
                color: card.brand.ink
            }
            Row {
                spacing: 8
                BrandButton {
                    objectName: "cancelResetButton"
                    brand: card.brand
                    controlSize: "small"
                    text: ConnectTexts.cancel
                    onClicked: card.confirmingReset = false
                }
                BrandButton {
                    objectName: "confirmResetButton"
                    brand: card.brand
                    controlSize: "small"
                    destructive: true
                    text: ConnectTexts.resetKey
                    onClicked: {
                        card.confirmingReset = false
                        card.server.resetPairingSecret()
                    }
                }
            }
        }
    }
}
