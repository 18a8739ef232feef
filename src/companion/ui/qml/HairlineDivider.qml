import QtQuick
import QtQuick.Layouts

// The platform divider drawn in the palette's hairline colour.
Rectangle {
    required property BrandPalette brand
    Layout.fillWidth: true
    implicitHeight: 1
    color: brand.hairline
}
