pragma Singleton
import QtQuick

// Every text of the tray popover.
QtObject {
    readonly property string title: "Ravu"
    readonly property string wantsToPair: " wants to pair"
    function code(code: string): string { return "Code: " + code }
    readonly property string deny: "Deny"
    readonly property string allowAndPair: "Allow & Pair"
    readonly property string allowDeviceControl: "Allow Device Control (Required)"
    readonly property string connectedDevices: "Connected Devices"
    readonly property string usb: "USB"
    readonly property string openWindow: "Open Ravu Companion…"
    readonly property string copyDiagnostics: "Copy Diagnostics"
    readonly property string launchAtLogin: "Launch at Login"
    readonly property string quit: "Quit"
}
