import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// A titled drop-down row of the Controls tab.
RowLayout {
    id: row
    required property BrandPalette brand
    property string title
    property var options: []
    property var selection
    signal picked(var value)

    Layout.fillWidth: true
    Text {
        text: row.title
        font.pixelSize: RavuBrand.textSize.caption
        font.weight: Font.Medium
        color: row.brand.ink
    }
    Item { Layout.fillWidth: true }
    BrandPicker {
        objectName: "picker"
        Layout.preferredWidth: 195
        brand: row.brand
        options: row.options
        selection: row.selection
        Accessible.name: row.title
        onPicked: value => row.picked(value)
    }
}
