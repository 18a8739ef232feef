import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// A speed setting: its label, a continuous slider that reports every step of a drag, and the
// value as "1.9x".
RowLayout {
    id: row
    required property BrandPalette brand
    property string title
    property real value
    property real from
    property real to
    signal moved(real value)

    Layout.fillWidth: true
    Text {
        Layout.preferredWidth: 102
        text: row.title
        font.pixelSize: RavuBrand.textSize.subheadline
        color: row.brand.ink
    }
    BrandSlider {
        objectName: "slider"
        Layout.fillWidth: true
        brand: row.brand
        from: row.from
        to: row.to
        value: row.value
        Accessible.name: row.title
        onMoved: row.moved(value)
    }
    Text {
        objectName: "valueText"
        Layout.preferredWidth: 36
        horizontalAlignment: Text.AlignRight
        text: TextFormats.speed(row.value)
        font.pixelSize: RavuBrand.textSize.caption
        font.family: "monospace"
        color: row.brand.inkOpacity(0.75)
    }
}
