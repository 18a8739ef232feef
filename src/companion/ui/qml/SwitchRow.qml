import QtQuick
import QtQuick.Layouts

// A setting row: its label, taking the width, and the switch at the trailing end. The label is
// the two-line label of `title` and `explanation`, the plain title when `plain` is set, or the
// caller's own `labelComponent`.
RowLayout {
    id: row
    required property BrandPalette brand
    property bool checked: false
    property string title
    property string explanation
    property bool plain: false
    property Component labelComponent: plain ? plainLabel : twoLineLabel
    signal toggled(bool value)

    spacing: 14
    Layout.fillWidth: true

    Loader {
        Layout.fillWidth: true
        sourceComponent: row.labelComponent
    }
    Component {
        id: twoLineLabel
        TwoLineLabel { brand: row.brand; title: row.title; explanation: row.explanation }
    }
    Component {
        id: plainLabel
        Text {
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.body
            color: row.brand.ink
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
