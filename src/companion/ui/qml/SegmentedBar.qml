import QtQuick
import QtQuick.Layouts

// A row of segments, one per option ({ value, title }), numbered by position so equal options
// still make separate segments. A segment shows as selected when its value equals `selection`;
// a click, or Space, Return or Enter on the focused segment, reports the segment's value through
// chosen(), even when it is already selected, and the caller stores it. Tab reaches each segment.
Rectangle {
    id: bar
    required property BrandPalette brand
    property var options: []
    property var selection
    property string accessibleName
    signal chosen(var value)

    Layout.fillWidth: true
    implicitHeight: Math.max(segments.implicitHeight, 0) + 6
    implicitWidth: segments.implicitWidth + 6
    radius: 10
    color: brand.glassFill(0.06)
    border.width: 1
    border.color: brand.hairline
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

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
                activeFocusOnTab: true
                Accessible.role: Accessible.RadioButton
                Accessible.name: option.title
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: bar.chosen(segment.option.value)
                Keys.onSpacePressed: bar.chosen(segment.option.value)
                Keys.onReturnPressed: bar.chosen(segment.option.value)
                Keys.onEnterPressed: bar.chosen(segment.option.value)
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
                FocusRing { brand: bar.brand; shown: segment.activeFocus; cornerRadius: 7 }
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
