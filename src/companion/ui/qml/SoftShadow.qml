import QtQuick

// A blurred drop shadow made of stacked translucent rounded rectangles, so it also draws under
// the software renderer (no shader effects). Place it before the shape it shadows, filling it.
Item {
    id: shadow
    property real cornerRadius: 0
    property real blur: 4
    property real offsetX: 0
    property real offsetY: 0
    property color color: "black"
    readonly property int layers: Math.max(1, Math.ceil(blur))

    Repeater {
        model: shadow.color.a > 0 && shadow.blur > 0 ? shadow.layers : 0
        // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
        // qmllint disable unqualified
        Rectangle {
            required property int index
            readonly property real spread: shadow.blur * (index + 1) / shadow.layers - shadow.blur / 2
            x: shadow.offsetX - spread
            y: shadow.offsetY - spread
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: Math.max(0, shadow.cornerRadius + spread)
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a / shadow.layers)
        }
        // qmllint enable unqualified
    }
}
