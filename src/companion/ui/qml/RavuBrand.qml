pragma Singleton
import QtQuick

// The interface's colours and text sizes. Appearance-dependent colours live in the two palettes;
// a view picks one with resolve() from the appearance it is drawn in.
QtObject {
    readonly property color appleBlue: Qt.rgba(0.04, 0.52, 1.0, 1)
    readonly property color appleGreen: Qt.rgba(0.19, 0.82, 0.35, 1)
    readonly property color appleOrange: Qt.rgba(1.0, 0.62, 0.04, 1)
    // The desktop's usual tint for a destructive action's title.
    readonly property color destructiveRed: Qt.rgba(1.0, 0.27, 0.23, 1)

    readonly property BrandPalette dark: BrandPalette { dark: true }
    readonly property BrandPalette light: BrandPalette { dark: false }

    // Only a dark appearance gets the dark variant; anything else (light, unknown) the light one.
    function resolve(appearance) {
        return appearance === "dark" ? dark : light
    }

    readonly property TextSizes textSize: TextSizes {}
}
