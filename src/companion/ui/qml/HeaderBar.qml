import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The window's header: brand tile, title, the server's status line, the live-client badge and
// Quit, which the window offers with or without a tray.
RowLayout {
    id: header
    required property BrandPalette brand
    required property RavuServer server
    required property ShellActions shell
    readonly property int liveCount: server.connectedClients.length

    spacing: 14
    Layout.fillWidth: true
    Layout.leftMargin: 24
    Layout.rightMargin: 24

    BrandMark { brand: header.brand; size: 46 }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        RowLayout {
            spacing: 8
            Text {
                text: WindowTexts.title
                font.pixelSize: RavuBrand.textSize.title2
                font.weight: Font.DemiBold
                color: header.brand.ink
            }
            Text {
                text: WindowTexts.platform
                font.pixelSize: RavuBrand.textSize.subheadline
                font.weight: Font.Medium
                color: header.brand.inkOpacity(0.52)
            }
        }
        Text {
            objectName: "headerStatus"
            Layout.fillWidth: true
            text: header.server.statusMessage
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: RavuBrand.textSize.subheadline
            color: header.brand.inkOpacity(0.64)
        }
    }
    Rectangle {
        objectName: "liveBadge"
        implicitWidth: badgeRow.implicitWidth + 20
        implicitHeight: badgeRow.implicitHeight + 10
        radius: height / 2
        color: header.brand.surfaceCard
        border.width: 1
        border.color: header.brand.hairline
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 6
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                SoftShadow {
                    anchors.fill: parent
                    visible: header.liveCount > 0
                    cornerRadius: 4
                    blur: 4
                    color: Qt.rgba(header.brand.appleGreen.r, header.brand.appleGreen.g, header.brand.appleGreen.b, 0.6)
                }
                Rectangle {
                    objectName: "liveDot"
                    anchors.fill: parent
                    radius: 4
                    color: header.liveCount > 0 ? header.brand.appleGreen : header.brand.inkOpacity(0.28)
                }
            }
            Text {
                objectName: "liveText"
                anchors.verticalCenter: parent.verticalCenter
                text: header.liveCount > 0 ? WindowTexts.live(header.liveCount) : WindowTexts.standby
                font.pixelSize: RavuBrand.textSize.caption
                font.weight: Font.DemiBold
                color: header.liveCount > 0 ? header.brand.ink : header.brand.inkOpacity(0.58)
            }
        }
    }
    BrandButton {
        objectName: "quitButton"
        brand: header.brand
        controlSize: "small"
        text: WindowTexts.quit
        Accessible.name: WindowTexts.quitName
        onClicked: header.shell.quit()
    }
}
