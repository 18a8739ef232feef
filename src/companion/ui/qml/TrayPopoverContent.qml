import QtQuick
import Ravu.Ui
import QtQuick.Layouts
import "ClientPlatforms.js" as ClientPlatforms

// The tray popover: status, a waiting pairing request, the input-access warning, the connected
// devices, the dictation status and the commands of the application. It keeps no state; every
// action calls the object that owns what it changes. Escape closes it.
Rectangle {
    id: root
    required property RavuServer server
    required property ShellActions shell
    required property SpeechEngineStatus speechEngine
    required property BrandPalette brand

    readonly property PermissionMonitor permissions: server.permissions
    readonly property var request: server.pendingPairRequest
    readonly property bool hasRequest: request !== undefined && request !== null
    readonly property var clients: server.connectedClients
    readonly property color secondary: brand.inkOpacity(0.55)
    readonly property string requestId: hasRequest ? request.id : ""
    // A newer request must not find Allow focused already: a stray key would approve it.
    onRequestIdChanged: if (approveButton.activeFocus || denyButton.activeFocus) root.forceActiveFocus()

    implicitWidth: 316
    implicitHeight: column.implicitHeight + 28
    width: 316
    color: brand.obsidianBg
    radius: 12
    border.width: 1
    border.color: brand.hairline

    Shortcut {
        sequence: "Escape"
        onActivated: root.shell.closePopover()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            objectName: "statusHeader"
            Layout.fillWidth: true
            spacing: 10
            BrandMark { brand: root.brand; size: 32 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: PopoverTexts.title
                    font.pixelSize: RavuBrand.textSize.headline
                    font.weight: Font.Bold
                    color: root.brand.ink
                }
                Text {
                    objectName: "statusMessage"
                    Layout.fillWidth: true
                    text: root.server.statusMessage
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: RavuBrand.textSize.caption
                    color: root.secondary
                }
            }
            Item {
                implicitWidth: 9
                implicitHeight: 9
                SoftShadow {
                    anchors.fill: parent
                    visible: root.clients.length > 0
                    cornerRadius: 4.5
                    blur: 4
                    color: Qt.rgba(root.brand.appleGreen.r, root.brand.appleGreen.g, root.brand.appleGreen.b, 0.65)
                }
                Rectangle {
                    objectName: "statusDot"
                    anchors.fill: parent
                    radius: 4.5
                    color: root.clients.length > 0 ? root.brand.appleGreen : root.brand.inkOpacity(0.25)
                }
            }
        }

        Rectangle {
            objectName: "pairingCard"
            visible: root.hasRequest
            Layout.fillWidth: true
            implicitHeight: pairColumn.implicitHeight + 20
            radius: 12
            color: Qt.rgba(root.brand.appleBlue.r, root.brand.appleBlue.g, root.brand.appleBlue.b, 0.14)
            ColumnLayout {
                id: pairColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Text {
                    objectName: "pairingDeviceText"
                    Layout.fillWidth: true
                    text: root.hasRequest ? root.request.deviceName + PopoverTexts.wantsToPair : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: RavuBrand.textSize.subheadline
                    font.weight: Font.DemiBold
                    color: root.brand.ink
                }
                Text {
                    objectName: "pairingCodeText"
                    text: root.hasRequest ? PopoverTexts.code(root.request.verificationCode) : ""
                    textFormat: Text.PlainText
                    font.pixelSize: RavuBrand.textSize.title3
                    font.weight: Font.Bold
                    color: root.brand.ink
                }
                RowLayout {
                    spacing: 8
                    BrandButton {
                        id: denyButton
                        objectName: "denyButton"
                        brand: root.brand
                        text: PopoverTexts.deny
                        onClicked: root.server.rejectPendingPairRequest()
                    }
                    BrandButton {
                        id: approveButton
                        objectName: "approveButton"
                        brand: root.brand
                        kind: "prominent"
                        text: PopoverTexts.allowAndPair
                        onClicked: root.server.approvePendingPairRequest()
                    }
                }
            }
        }

        BrandButton {
            objectName: "accessibilityButton"
            visible: !root.permissions.accessibilityGranted
            Layout.fillWidth: true
            brand: root.brand
            kind: "prominent"
            tint: root.brand.appleOrange
            symbol: "exclamationmark.triangle.fill"
            text: PopoverTexts.allowDeviceControl
            onClicked: root.permissions.promptAccessibility()
        }

        HairlineDivider { brand: root.brand; visible: root.clients.length > 0 }
        ColumnLayout {
            objectName: "deviceList"
            visible: root.clients.length > 0
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: PopoverTexts.connectedDevices
                font.pixelSize: RavuBrand.textSize.caption
                font.weight: Font.DemiBold
                color: root.secondary
            }
            Repeater {
                model: root.clients
                // Qt 6.4's lint misses the file's ids inside a delegate; they are in scope at run time.
                // qmllint disable unqualified
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    SymbolIcon {
                        name: ClientPlatforms.symbol(modelData.platform)
                        size: 14
                        color: root.brand.inkOpacity(0.85)
                    }
                    Text {
                        objectName: "deviceName"
                        Layout.fillWidth: true
                        text: modelData.deviceName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: RavuBrand.textSize.subheadline
                        color: root.brand.ink
                    }
                    Rectangle {
                        visible: modelData.isUSB
                        implicitWidth: usbText.implicitWidth + 12
                        implicitHeight: usbText.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(root.brand.appleBlue.r, root.brand.appleBlue.g, root.brand.appleBlue.b, 0.16)
                        Text {
                            id: usbText
                            anchors.centerIn: parent
                            text: PopoverTexts.usb
                            font.pixelSize: RavuBrand.textSize.caption2
                            font.weight: Font.Bold
                            color: root.brand.appleBlue
                        }
                    }
                    Text {
                        text: ClientPlatforms.label(modelData.platform)
                        font.pixelSize: RavuBrand.textSize.caption2
                        color: root.secondary
                    }
                }
                // qmllint enable unqualified
            }
        }

        HairlineDivider { brand: root.brand }
        RowLayout {
            Layout.fillWidth: true
            SymbolIcon { name: "waveform"; size: RavuBrand.textSize.caption + 2; color: root.secondary }
            Text {
                objectName: "dictationLine"
                Layout.fillWidth: true
                text: root.speechEngine.statusLabel
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: RavuBrand.textSize.caption
                color: root.secondary
            }
        }
        BrandButton {
            objectName: "openWindowButton"
            Layout.fillWidth: true
            brand: root.brand
            symbol: "slider.horizontal.3"
            text: PopoverTexts.openWindow
            onClicked: root.shell.openSetupWindow()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            BrandButton {
                objectName: "copyDiagnosticsButton"
                brand: root.brand
                symbol: "doc.on.doc"
                controlSize: "small"
                text: PopoverTexts.copyDiagnostics
                onClicked: root.shell.copyDiagnostics()
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "supportID"
                text: root.shell.supportID()
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: RavuBrand.textSize.caption2
                color: root.secondary
            }
        }
        HairlineDivider { brand: root.brand }
        RowLayout {
            Layout.fillWidth: true
            BrandCheckBox {
                objectName: "launchAtLogin"
                brand: root.brand
                text: PopoverTexts.launchAtLogin
                checked: root.permissions.launchAtLoginEnabled
                onToggled: root.permissions.toggleLaunchAtLogin()
            }
            Item { Layout.fillWidth: true }
            BrandButton {
                objectName: "quitButton"
                brand: root.brand
                kind: "borderless"
                text: PopoverTexts.quit
                onClicked: root.shell.quit()
            }
        }
    }
}
