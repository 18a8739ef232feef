import QtQuick
import QtQuick.Layouts

// The card every tab is built from: content padded 16 on a rounded surface with a hairline.
Rectangle {
    id: card
    required property BrandPalette brand
    default property alias content: column.data

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32
    radius: 18
    color: brand.surfaceCard
    border.width: 1
    border.color: brand.hairline

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0
    }
}
