pragma Singleton
import QtQuick

// Every text of the Connect tab.
QtObject {
    readonly property string connectedDevices: "Connected Devices"
    function shortcutsSynced(count: int): string { return count + " shortcuts synced" }
    readonly property string usb: "USB"

    readonly property string setup: "Setup & Permissions"
    readonly property string accessTitle: "Device Control Access"
    readonly property string accessDetail: "Required so Ravu can move the cursor, scroll, send shortcuts, and dictate."
    readonly property string accessAction: "Allow"
    readonly property string speechTitle: "On-Device Speech Engine"
    readonly property string speechAction: "Load"
    readonly property string screenTitle: "Screen Recording"
    readonly property string screenDetail: "Powers Live 2× Desktop Screen View (Away-From-Home & Vision Pro) and Screenshots to Clipboard."
    readonly property string screenAction: "Enable"

    readonly property string discoverable: "Discoverable Nearby"
    readonly property string notDiscoverable: "Not Discoverable Nearby"
    readonly property string howToPair: "Plug in your iPhone or iPad with a USB cable for instant zero-code pairing — or open <b>Ravu</b> nearby for 1-tap Wi-Fi pairing, QR, or Tailscale."
    readonly property string usbLive: "USB Live"
    readonly property string usbReady: "USB Ready"
    readonly property string wifi: "Wi-Fi Local"
    readonly property string tailscale: "Tailscale"
    readonly property string tailscaleOptional: "Tailscale Optional"
    // Why the Wi-Fi badge is off, by the advertiser's state.
    function discoveryProblem(state: string, reason: string): string {
        switch (state) {
        case "daemonNotRunning": return "Not advertised: the mDNS daemon (avahi-daemon) is not running."
        case "failed": return "Not advertised: " + reason
        case "starting": return "Advertising on the local network…"
        default: return ""
        }
    }
    readonly property string addressesName: "Addresses"

    readonly property string showCode: "Show pairing code"
    readonly property string hideCode: "Hide pairing code"
    readonly property string codeName: "Pairing QR code"
    readonly property string codeHidden: "The QR code holds the pairing key: anyone who sees it can pair without asking. It hides again after two minutes."
    readonly property string copyLink: "Copy Link"
    readonly property string copied: "Copied ✓"
    readonly property string refresh: "Refresh"
    readonly property string resetKey: "Reset Key"
    readonly property string resetQuestion: "Reset the pairing key? Every paired device is disconnected and must pair again."
    readonly property string cancel: "Cancel"
}
