import QtQuick

// Named text styles in logical pixels (one point is one logical pixel).
QtObject {
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int headline: 13
    readonly property int body: 13
    readonly property int subheadline: 11
    readonly property int caption: 10
    readonly property int caption2: 10
}
