import QtQuick

// The on/off switch drawing as a button. It shows `checked` and asks for the other value through
// toggled(); the owner of the value decides, so the switch never keeps a copy of its own.
Item {
    id: control
    required property BrandPalette brand
    property bool checked: false
    property string accessibleName
    signal toggled(bool value)

    implicitWidth: 40
    implicitHeight: 23
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: checked ? "On" : "Off"
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: control.toggled(!control.checked)

    Keys.onSpacePressed: control.toggled(!control.checked)
    Keys.onReturnPressed: control.toggled(!control.checked)
    Keys.onEnterPressed: control.toggled(!control.checked)

    Rectangle {
        objectName: "switchTrack"
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? control.brand.appleGreen : control.brand.switchTrackOff
        border.width: 0.8
        border.color: control.checked ? Qt.rgba(control.brand.appleGreen.r, control.brand.appleGreen.g,
                                                control.brand.appleGreen.b, 0.35)
                                      : control.brand.hairline
        Behavior on color { ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }
    SoftShadow {
        anchors.fill: knob
        cornerRadius: knob.radius
        blur: 2
        offsetY: 1
        color: Qt.rgba(0, 0, 0, 0.28)
    }
    Rectangle {
        id: knob
        objectName: "switchKnob"
        width: 19
        height: 19
        radius: 9.5
        y: 2
        x: control.checked ? control.width - width - 2 : 2
        color: "white"
        Behavior on x { NumberAnimation { duration: 220; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
    }
    FocusRing { brand: control.brand; shown: control.activeFocus; cornerRadius: control.height / 2 }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: control.toggled(!control.checked)
    }
}
