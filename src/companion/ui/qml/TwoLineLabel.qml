import QtQuick
import QtQuick.Layouts

// The label of a setting row: its title above a dimmed explanation.
ColumnLayout {
    required property BrandPalette brand
    property string title
    property string explanation
    spacing: 2

    Text {
        Layout.fillWidth: true
        text: parent.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: RavuBrand.textSize.subheadline
        font.weight: Font.Medium
        color: parent.brand.ink
    }
    Text {
        Layout.fillWidth: true
        visible: text !== ""
        text: parent.explanation
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: RavuBrand.textSize.caption
        color: parent.brand.inkOpacity(0.58)
    }
}
