import QtQuick
import QtQuick.Layouts

// The four tabs of the window. The selected tab never shows the hover look; leaving a tab clears
// the hover only when no neighbour has taken it already. Tab reaches each tab; Space, Return or
// Enter chooses the focused one.
Rectangle {
    id: bar
    required property BrandPalette brand
    required property var tabs
    property string selectedTab
    property string hoveredTab
    signal tabChosen(string tab)
    signal hoverChanged(string tab)

    Layout.fillWidth: true
    Layout.leftMargin: 24
    Layout.rightMargin: 24
    implicitHeight: buttons.implicitHeight + 8
    radius: 12
    color: brand.surfaceCard
    border.width: 1
    border.color: brand.hairline
    Accessible.role: Accessible.PageTabList
    Accessible.name: WindowTexts.tabBarName

    RowLayout {
        id: buttons
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4
        Repeater {
            model: bar.tabs
            // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
            // qmllint disable unqualified
            Rectangle {
                id: tabButton
                required property var modelData
                readonly property bool selected: modelData.id === bar.selectedTab
                readonly property bool hovered: bar.hoveredTab === modelData.id && !selected
                objectName: "tab_" + modelData.id
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: label.implicitHeight + 16
                radius: 9
                color: selected ? bar.brand.selectedBg : hovered ? bar.brand.glassFill(0.08) : "transparent"
                Behavior on color { enabled: tabButton.selected; ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: bar.tabChosen(tabButton.modelData.id)
                Keys.onSpacePressed: bar.tabChosen(tabButton.modelData.id)
                Keys.onReturnPressed: bar.tabChosen(tabButton.modelData.id)
                Keys.onEnterPressed: bar.tabChosen(tabButton.modelData.id)
                FocusRing { brand: bar.brand; shown: tabButton.activeFocus; cornerRadius: 9 }
                Text {
                    id: label
                    objectName: "tabLabel"
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: tabButton.modelData.title
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.floor(RavuBrand.textSize.subheadline * 0.85)
                    font.pixelSize: RavuBrand.textSize.subheadline
                    font.weight: Font.DemiBold
                    color: tabButton.selected ? bar.brand.selectedFg
                         : tabButton.hovered ? bar.brand.inkOpacity(0.95) : bar.brand.inkOpacity(0.72)
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: bar.tabChosen(tabButton.modelData.id)
                    onEntered: bar.hoverChanged(tabButton.modelData.id)
                    onExited: if (bar.hoveredTab === tabButton.modelData.id) bar.hoverChanged("")
                }
            }
            // qmllint enable unqualified
        }
    }
}
