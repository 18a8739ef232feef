pragma Singleton
import QtQuick

// Every text of the window's frame: the header, the pairing banner and the tab bar.
QtObject {
    readonly property string title: "Ravu"
    readonly property string platform: "for Linux"
    readonly property string standby: "Standby"
    function live(count: int): string { return count + " Live" }
    readonly property string quit: "Quit"
    readonly property string quitName: "Quit Ravu"

    readonly property string wantsToPair: " wants to pair"
    readonly property string confirmCode: "Confirm this 4-digit code matches your device:"
    readonly property string deny: "Deny"
    readonly property string allow: "Allow"
    function verificationCodeName(code: string): string { return "Verification code " + code }

    readonly property var tabs: [
        { id: "connect", title: "Connect" },
        { id: "voice", title: "Voice" },
        { id: "controls", title: "Controls" },
        { id: "display", title: "Display & Power" }
    ]
    readonly property string tabBarName: "Settings sections"
}
