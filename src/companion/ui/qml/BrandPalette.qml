import QtQuick

// One appearance's variant of every appearance-dependent colour, plus the fixed accents so a view
// needs only its palette.
QtObject {
    property bool dark: false

    readonly property color obsidianBg: dark ? Qt.rgba(0.035, 0.037, 0.045, 1) : Qt.rgba(0.949, 0.949, 0.969, 1)
    readonly property color surfaceCard: dark ? Qt.rgba(0.082, 0.086, 0.102, 1) : Qt.rgba(1, 1, 1, 0.96)
    readonly property color surfaceElevated: dark ? Qt.rgba(0.118, 0.124, 0.145, 1) : Qt.rgba(0.915, 0.918, 0.938, 1)
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.09)
    readonly property color ink: dark ? "white" : Qt.rgba(0.114, 0.114, 0.122, 1)
    readonly property color selectedBg: ink
    readonly property color selectedFg: dark ? "black" : "white"
    readonly property color switchTrackOff: dark ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0, 0, 0, 0.16)

    readonly property color appleBlue: RavuBrand.appleBlue
    readonly property color appleGreen: RavuBrand.appleGreen
    readonly property color appleOrange: RavuBrand.appleOrange

    function inkOpacity(opacity) {
        return dark ? Qt.rgba(1, 1, 1, opacity) : Qt.rgba(0.114, 0.114, 0.122, Math.min(opacity * 1.12, 1.0))
    }
    function glassFill(opacity) {
        return dark ? Qt.rgba(1, 1, 1, opacity) : Qt.rgba(0, 0, 0, Math.min(opacity * 0.72, 0.22))
    }
}
