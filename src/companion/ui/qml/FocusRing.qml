import QtQuick

// The keyboard focus ring around its parent: shown while `shown`, outside the parent's edge.
Rectangle {
    objectName: "focusRing"
    required property BrandPalette brand
    property bool shown: false
    property real cornerRadius: 6

    anchors.fill: parent
    anchors.margins: -2
    radius: cornerRadius + 2
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: Qt.rgba(brand.appleBlue.r, brand.appleBlue.g, brand.appleBlue.b, 0.75)
}
