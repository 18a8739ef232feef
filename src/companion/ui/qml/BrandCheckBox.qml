import QtQuick
import Ravu.Ui

// A checkbox that shows `checked` and asks for the other value through toggled(); the owner of
// the value decides what it becomes.
Item {
    id: box
    required property BrandPalette brand
    property bool checked: false
    property string text
    property int pixelSize: RavuBrand.textSize.caption
    signal toggled()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked
    Accessible.onPressAction: box.toggled()
    Keys.onSpacePressed: box.toggled()
    Keys.onReturnPressed: box.toggled()
    Keys.onEnterPressed: box.toggled()
    FocusRing { brand: box.brand; shown: box.activeFocus; cornerRadius: 3 }

    Row {
        id: row
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 3.5
            color: box.checked ? box.brand.appleBlue : box.brand.glassFill(0.08)
            border.width: box.checked ? 0 : 1
            border.color: box.brand.inkOpacity(0.35)
            SymbolIcon {
                anchors.centerIn: parent
                visible: box.checked
                name: "checkmark"
                size: 11
                color: "white"
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: box.text
            textFormat: Text.PlainText
            font.pixelSize: box.pixelSize
            color: box.brand.ink
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: box.toggled()
    }
}
