import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// Asks the user to confirm a waiting pairing request by its verification code. It goes away only
// when the server clears the request.
Rectangle {
    id: banner
    required property BrandPalette brand
    required property RavuServer server
    required property var request

    implicitHeight: row.implicitHeight + 32
    radius: 18
    color: brand.surfaceElevated
    border.width: 1.2
    border.color: Qt.rgba(brand.appleBlue.r, brand.appleBlue.g, brand.appleBlue.b, 0.65)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 6
                SymbolIcon { name: "wave.3.right"; size: RavuBrand.textSize.headline + 2; color: banner.brand.ink }
                Text {
                    objectName: "bannerDeviceText"
                    Layout.fillWidth: true
                    text: banner.request.deviceName + " wants to pair"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: RavuBrand.textSize.headline
                    font.weight: Font.Bold
                    color: banner.brand.ink
                }
            }
            Text {
                Layout.fillWidth: true
                text: "Confirm this 4-digit code matches your device:"
                wrapMode: Text.Wrap
                font.pixelSize: RavuBrand.textSize.caption
                color: banner.brand.inkOpacity(0.64)
            }
        }
        Rectangle {
            implicitWidth: code.implicitWidth + 24
            implicitHeight: code.implicitHeight + 12
            radius: 10
            color: banner.brand.glassFill(0.12)
            Text {
                id: code
                objectName: "bannerCode"
                anchors.centerIn: parent
                text: banner.request.verificationCode
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.Bold
                color: banner.brand.ink
            }
        }
        RowLayout {
            spacing: 8
            BrandButton {
                objectName: "denyButton"
                brand: banner.brand
                text: "Deny"
                onClicked: banner.server.rejectPendingPairRequest()
            }
            BrandButton {
                objectName: "approveButton"
                brand: banner.brand
                kind: "prominent"
                text: "Allow"
                focusPolicy: Qt.NoFocus
                onClicked: banner.server.approvePendingPairRequest()
            }
        }
    }
}
