import QtQuick

// A small capsule with a dot and a title; the dot takes `activeColor` while active.
Rectangle {
    id: badge
    required property BrandPalette brand
    property string title
    property bool active: false
    property color activeColor: brand.appleGreen

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: brand.glassFill(0.07)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Rectangle {
            objectName: "badgeDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: badge.active ? badge.activeColor : badge.brand.inkOpacity(0.28)
        }
        Text {
            objectName: "badgeTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: RavuBrand.textSize.caption2
            font.weight: Font.DemiBold
            color: badge.active ? badge.brand.ink : badge.brand.inkOpacity(0.58)
        }
    }
}
