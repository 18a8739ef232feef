import QtQuick
import QtQuick.Layouts

// A setting row: its label, taking the width, and the switch at the trailing end. The label is
// the title above a dimmed explanation, or the plain title when `plain` is set; items declared
// inside the row are added below the explanation.
RowLayout {
    id: row
    required property BrandPalette brand
    property bool checked: false
    property string title
    property string explanation
    property bool plain: false
    property alias labelSpacing: label.spacing
    default property alias details: label.data
    signal toggled(bool value)

    spacing: 14
    Layout.fillWidth: true

    ColumnLayout {
        id: label
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: row.plain ? RavuBrand.textSize.body : RavuBrand.textSize.subheadline
            font.weight: row.plain ? Font.Normal : Font.Medium
            color: row.brand.ink
        }
        Text {
            Layout.fillWidth: true
            visible: !row.plain && text !== ""
            text: row.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption
            color: row.brand.inkOpacity(0.58)
        }
    }
    RavuSwitch {
        objectName: "switch"
        brand: row.brand
        checked: row.checked
        accessibleName: row.title
        onToggled: value => row.toggled(value)
    }
}
