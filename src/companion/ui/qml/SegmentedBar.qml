import QtQuick
import QtQuick.Layouts

// A row of segments, one per option ({ value, title }), numbered by position so equal options
// still make separate segments. A segment shows as selected when its value equals `selection`;
// a click reports the segment's value through chosen(), even when it is already selected, and
// the caller stores it.
Rectangle {
    id: bar
    required property BrandPalette brand
    property var options: []
    property var selection
    signal chosen(var value)

    Layout.fillWidth: true
    implicitHeight: Math.max(segments.implicitHeight, 0) + 6
    implicitWidth: segments.implicitWidth + 6
    radius: 10
    color: brand.glassFill(0.06)
    border.width: 1
    border.color: brand.hairline

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 3
        spacing: 3
        Repeater {
            model: bar.options.length
            // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
            // qmllint disable unqualified
            Rectangle {
                id: segment
                required property int index
                readonly property var option: bar.options[index]
                readonly property bool selected: option.value === bar.selection
                objectName: "segment" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: title.implicitHeight + 12
                radius: 7
                color: selected ? bar.brand.selectedBg : "transparent"
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                Accessible.role: Accessible.RadioButton
                Accessible.name: option.title
                Accessible.checked: selected
                Text {
                    id: title
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: segment.option.title
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: RavuBrand.textSize.caption
                    font.weight: Font.DemiBold
                    color: segment.selected ? bar.brand.selectedFg : bar.brand.inkOpacity(0.72)
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.chosen(segment.option.value)
                }
            }
            // qmllint enable unqualified
        }
    }
}
