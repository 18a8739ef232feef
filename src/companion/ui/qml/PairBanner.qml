import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// Asks the user to confirm a waiting pairing request by its verification code. A long device name
// is cut, never the sentence. "Allow" takes the focus like any button but is never the default:
// only a press on it approves. It goes away only when the server clears the request.
Rectangle {
    id: banner
    required property BrandPalette brand
    required property RavuServer server
    required property var request
    readonly property string requestId: request.id
    // A newer request in the old one's place must not find Allow focused: a stray key would
    // approve it.
    onRequestIdChanged: if (approve.activeFocus || deny.activeFocus) banner.forceActiveFocus()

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
                objectName: "bannerDeviceText"
                readonly property string text: banner.request.deviceName + WindowTexts.wantsToPair
                Layout.fillWidth: true
                spacing: 0
                SymbolIcon {
                    Layout.rightMargin: 6
                    name: "wave.3.right"
                    size: RavuBrand.textSize.headline + 2
                    color: banner.brand.ink
                }
                Text {
                    objectName: "bannerDeviceName"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: banner.request.deviceName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: RavuBrand.textSize.headline
                    font.weight: Font.Bold
                    color: banner.brand.ink
                }
                Text {
                    objectName: "bannerSentence"
                    text: WindowTexts.wantsToPair
                    textFormat: Text.PlainText
                    font.pixelSize: RavuBrand.textSize.headline
                    font.weight: Font.Bold
                    color: banner.brand.ink
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                Layout.fillWidth: true
                text: WindowTexts.confirmCode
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
            Accessible.role: Accessible.StaticText
            Accessible.name: WindowTexts.verificationCodeName(banner.request.verificationCode)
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
                id: deny
                objectName: "denyButton"
                brand: banner.brand
                text: WindowTexts.deny
                onClicked: banner.server.rejectPendingPairRequest()
            }
            BrandButton {
                id: approve
                objectName: "approveButton"
                brand: banner.brand
                kind: "prominent"
                text: WindowTexts.allow
                onClicked: banner.server.approvePendingPairRequest()
            }
        }
    }
}
