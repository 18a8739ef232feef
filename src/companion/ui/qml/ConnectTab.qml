import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The Connect tab: the connected devices, the setup checklist and the pairing card with the QR
// code, the reachability badges, the addresses and the pairing commands.
ColumnLayout {
    id: tab
    required property WindowContext view
    readonly property RavuServer server: view.server
    readonly property PermissionMonitor permissions: server.permissions
    readonly property BrandPalette brand: view.brand
    readonly property var clients: server.connectedClients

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
                SectionTitle { brand: tab.brand; text: ConnectTexts.connectedDevices }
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
                        text: ConnectTexts.shortcutsSynced(tab.server.syncedShortcutCount)
                        font.pixelSize: RavuBrand.textSize.caption2
                        font.weight: Font.Medium
                        color: tab.brand.inkOpacity(0.55)
                    }
                }
            }
            Repeater {
                model: tab.clients
                // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
                // qmllint disable unqualified
                DeviceRow { brand: tab.brand }
                // qmllint enable unqualified
            }
        }
    }

    Card {
        objectName: "setupCard"
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            SectionTitle { brand: tab.brand; text: ConnectTexts.setup }
            ChecklistRow {
                objectName: "accessRow"
                brand: tab.brand
                done: tab.permissions.accessibilityGranted
                title: ConnectTexts.accessTitle
                subtitle: ConnectTexts.accessDetail
                actionLabel: ConnectTexts.accessAction
                onAction: tab.server.permissions.promptAccessibility()
            }
            HairlineDivider { brand: tab.brand }
            ChecklistRow {
                objectName: "speechRow"
                brand: tab.brand
                done: tab.view.speechEngine.ready
                title: ConnectTexts.speechTitle
                subtitle: tab.view.speechEngine.statusLabel
                actionLabel: ConnectTexts.speechAction
                onAction: tab.view.dictationPanel.prewarm()
            }
            HairlineDivider { brand: tab.brand }
            ChecklistRow {
                objectName: "screenRow"
                brand: tab.brand
                done: tab.permissions.screenRecordingGranted
                title: ConnectTexts.screenTitle
                subtitle: ConnectTexts.screenDetail
                actionLabel: ConnectTexts.screenAction
                onAction: tab.server.permissions.promptScreenRecording()
            }
        }
    }

    Text {
        objectName: "pairingNotice"
        Layout.fillWidth: true
        visible: text.length > 0
        text: tab.server.pairingNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: RavuBrand.textSize.subheadline
        font.weight: Font.Medium
        color: tab.brand.appleOrange
    }

    Card {
        objectName: "pairingCard"
        brand: tab.brand
        PairingCardContent { view: tab.view }
    }
}
