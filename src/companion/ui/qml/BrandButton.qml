import QtQuick
import Ravu.Ui
import QtQuick.Controls.Basic

// The push buttons of the interface: "bordered" (quiet fill with a hairline), "prominent" (filled
// with the tint), "borderless" (text only). `controlSize` is "regular", "small" or "mini". Tab
// reaches every one, which shows a focus ring then; Space, Return and Enter press the focused one,
// and no button is the window's default.
Button {
    id: button
    required property BrandPalette brand
    property string kind: "bordered"
    property color tint: brand.appleBlue
    property string controlSize: "regular"
    property bool destructive: false
    property string symbol
    property int textPixelSize: controlSize === "regular" ? RavuBrand.textSize.body : RavuBrand.textSize.caption

    readonly property bool prominent: kind === "prominent"
    readonly property real sizePadding: controlSize === "regular" ? 6 : controlSize === "small" ? 4 : 2
    readonly property color labelColor: prominent ? "white"
        : destructive ? RavuBrand.destructiveRed
        : kind === "borderless" ? brand.inkOpacity(0.6)
        : brand.ink

    topPadding: sizePadding
    bottomPadding: sizePadding
    leftPadding: kind === "borderless" ? 2 : controlSize === "mini" ? 7 : 10
    rightPadding: leftPadding
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    contentItem: Row {
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol !== ""
            name: button.symbol
            size: button.textPixelSize + 1
            color: button.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: button.textPixelSize
            font.weight: button.prominent ? Font.DemiBold : Font.Normal
            color: button.labelColor
            opacity: button.enabled ? 1 : 0.45
        }
    }
    background: Rectangle {
        readonly property bool borderless: button.kind === "borderless"
        implicitHeight: button.controlSize === "regular" ? 26 : button.controlSize === "small" ? 22 : 18
        radius: button.controlSize === "mini" ? 5 : 6
        color: borderless ? "transparent"
               : button.prominent
               ? Qt.lighter(button.tint, button.down ? 0.85 : button.hovered ? 1.08 : 1.0)
               : button.brand.glassFill(button.down ? 0.16 : button.hovered ? 0.12 : 0.08)
        border.width: button.prominent || borderless ? 0 : 1
        border.color: button.brand.hairline
        opacity: button.enabled ? 1 : 0.5
        FocusRing {
            brand: button.brand
            shown: button.visualFocus
            cornerRadius: button.controlSize === "mini" ? 5 : 6
        }
    }
}
