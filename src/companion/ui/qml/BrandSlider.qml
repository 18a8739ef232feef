import QtQuick
import QtQuick.Controls.Basic

// A continuous slider in the accent colour. It shows `value` as its owner holds it and reports
// every step of a user's drag through moved(); the owner stores it.
Slider {
    id: slider
    required property BrandPalette brand
    property color tint: brand.appleBlue

    implicitHeight: 20
    focusPolicy: Qt.StrongFocus
    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: slider.brand.switchTrackOff
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.tint
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 16
        height: 16
        radius: 8
        color: "white"
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.25)
        FocusRing { brand: slider.brand; shown: slider.visualFocus; cornerRadius: 8 }
    }
}
