import QtQuick
import Ravu.Ui
import QtQuick.Layouts
import "ClientPlatforms.js" as ClientPlatforms
import "EngineStatus.js" as EngineStatus

// The Connect tab: the connected devices, the setup checklist and the pairing card with the QR
// code, the reachability badges, the addresses and the pairing commands.
ColumnLayout {
    id: tab
    required property var view
    readonly property var server: view.server
    readonly property var permissions: server.permissions
    readonly property BrandPalette brand: view.brand
    readonly property var clients: server.connectedClients
    readonly property string mode: view.settings.dictationMode

    spacing: 14

    Card {
        objectName: "deviceCard"
        brand: tab.brand
        visible: tab.clients.length > 0
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                SectionTitle { brand: tab.brand; text: "Connected Devices" }
                Item { Layout.fillWidth: true }
                Row {
                    visible: tab.server.syncedShortcutCount > 0
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.triangle.2.circlepath"
                        size: 10
                        color: shortcutText.color
                    }
                    Text {
                        id: shortcutText
                        objectName: "shortcutCount"
                        text: tab.server.syncedShortcutCount + " shortcuts synced"
                        font.pixelSize: RavuBrand.textSize.caption2
                        font.weight: Font.Medium
                        color: tab.brand.inkOpacity(0.55)
                    }
                }
            }
            Repeater {
                model: tab.clients
                DeviceRow { brand: tab.brand }
            }
        }
    }

    Card {
        objectName: "setupCard"
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            SectionTitle { brand: tab.brand; text: "Setup & Permissions" }
            ChecklistRow {
                objectName: "accessRow"
                brand: tab.brand
                done: tab.permissions.accessibilityGranted
                title: "Device Control Access"
                subtitle: "Required so Ravu can move the cursor, scroll, send shortcuts, and dictate."
                actionLabel: "Allow"
                onAction: tab.server.permissions.promptAccessibility()
            }
            HairlineDivider { brand: tab.brand }
            ChecklistRow {
                objectName: "speechRow"
                brand: tab.brand
                done: EngineStatus.isReady(tab.server.dictation, tab.mode)
                title: "On-Device Speech Engine"
                subtitle: EngineStatus.statusLabel(tab.server.dictation, tab.mode)
                actionLabel: "Load"
                onAction: tab.view.dictationPanel.prewarm()
            }
            HairlineDivider { brand: tab.brand }
            ChecklistRow {
                objectName: "screenRow"
                brand: tab.brand
                done: tab.permissions.screenRecordingGranted
                title: "Screen Recording"
                subtitle: "Powers Live 2× Mac Screen View (Away-From-Home & Vision Pro) and Screenshots to Clipboard."
                actionLabel: "Enable"
                onAction: tab.server.permissions.promptScreenRecording()
            }
        }
    }

    Card {
        objectName: "pairingCard"
        brand: tab.brand
        PairingCardContent { view: tab.view }
    }
}
