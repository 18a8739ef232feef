import QtQuick
import Ravu.Ui
import QtQuick.Controls.Basic

// A drop-down of options ({ value, title }) that shows `selection` and reports a user's choice
// through picked() only: a change of `selection` from its owner never reports anything back.
ComboBox {
    id: picker
    required property BrandPalette brand
    property var options: []
    property var selection
    signal picked(var value)

    function indexOf(value) {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === value) return i
        }
        return -1
    }

    model: options
    focusPolicy: Qt.StrongFocus
    textRole: "title"
    currentIndex: indexOf(selection)
    onActivated: index => picked(options[index].value)
    implicitHeight: 24
    font.pixelSize: RavuBrand.textSize.caption
    leftPadding: 8
    rightPadding: 26

    contentItem: Text {
        text: picker.displayText
        textFormat: Text.PlainText
        font: picker.font
        color: picker.brand.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: picker.enabled ? 1 : 0.45
    }
    indicator: SymbolIcon {
        x: picker.width - width - 8
        anchors.verticalCenter: picker.verticalCenter
        name: "chevron.up.chevron.down"
        size: 10
        color: picker.brand.inkOpacity(picker.enabled ? 0.7 : 0.3)
    }
    background: Rectangle {
        radius: 6
        color: picker.brand.glassFill(picker.pressed ? 0.14 : 0.08)
        border.width: 1
        border.color: picker.brand.hairline
        FocusRing { brand: picker.brand; shown: picker.visualFocus }
    }
    // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
    // qmllint disable unqualified
    delegate: ItemDelegate {
        required property int index
        required property var modelData
        width: picker.width
        highlighted: picker.highlightedIndex === index
        contentItem: Text {
            text: modelData.title
            textFormat: Text.PlainText
            font: picker.font
            color: picker.brand.ink
            elide: Text.ElideRight
        }
        background: Rectangle { color: highlighted ? picker.brand.glassFill(0.12) : "transparent" }
    }
    // qmllint enable unqualified
    popup.background: Rectangle {
        radius: 6
        color: picker.brand.surfaceElevated
        border.width: 1
        border.color: picker.brand.hairline
    }
}
