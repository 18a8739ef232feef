import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// One step of the setup checklist: a check mark when done, else a dashed circle and the button
// that does the step.
RowLayout {
    id: row
    required property BrandPalette brand
    property bool done: false
    property string title
    property string subtitle
    property string actionLabel
    signal action()

    spacing: 12
    Layout.fillWidth: true

    SymbolIcon {
        objectName: "checkSymbol"
        name: row.done ? "checkmark.circle.fill" : "circle.dashed"
        size: RavuBrand.textSize.title3 + 3
        color: row.done ? row.brand.appleGreen : row.brand.appleOrange
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.subheadline
            font.weight: Font.DemiBold
            color: row.brand.ink
        }
        Text {
            Layout.fillWidth: true
            text: row.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption
            color: row.brand.inkOpacity(0.6)
        }
    }
    BrandButton {
        objectName: "checklistAction"
        visible: !row.done
        brand: row.brand
        kind: "prominent"
        controlSize: "small"
        text: row.actionLabel
        Accessible.name: row.actionLabel + ": " + row.title
        onClicked: row.action()
    }
}
