import QtQuick
import Ravu.Ui
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The local polish model: its picker and the control that fits its state, the download's
// progress or the failure, and the personal dictionary.
Rectangle {
    id: panelBox
    required property WindowContext view
    readonly property DictationPanel panel: view.dictationPanel
    readonly property BrandPalette brand: view.brand
    readonly property string state: panel.polishState

    objectName: "localModelPanel"
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: brand.glassFill(0.05)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: VoiceTexts.localModel
                font.pixelSize: RavuBrand.textSize.caption
                font.weight: Font.DemiBold
                color: panelBox.brand.inkOpacity(0.75)
            }
            BrandPicker {
                objectName: "polishModelPicker"
                Layout.minimumWidth: 220
                brand: panelBox.brand
                enabled: panelBox.state !== "downloading"
                options: panelBox.panel.polishModels
                selection: panelBox.panel.polishModel
                Accessible.name: VoiceTexts.localModel
                onPicked: value => panelBox.panel.choosePolishModel(value)
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            LocalModelControl { panel: panelBox.panel; brand: panelBox.brand }
        }
        ColumnLayout {
            objectName: "downloadProgress"
            visible: panelBox.state === "downloading"
            Layout.fillWidth: true
            spacing: 5
            ProgressBar {
                objectName: "downloadBar"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: panelBox.panel.polishFraction
                Accessible.name: VoiceTexts.downloadProgressName
                background: Rectangle { implicitHeight: 4; radius: 2; color: panelBox.brand.switchTrackOff }
                contentItem: Item {
                    Rectangle {
                        width: parent.width * panelBox.panel.polishFraction
                        height: parent.height
                        radius: 2
                        color: panelBox.brand.appleBlue
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "downloadAmount"
                    text: panelBox.panel.downloadAmount
                    font.pixelSize: RavuBrand.textSize.caption2
                    font.family: "monospace"
                    color: panelBox.brand.inkOpacity(0.6)
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "downloadPercent"
                    text: TextFormats.percent(panelBox.panel.polishFraction)
                    font.pixelSize: RavuBrand.textSize.caption2
                    font.family: "monospace"
                    font.weight: Font.DemiBold
                    color: panelBox.brand.appleBlue
                }
            }
        }
        Text {
            objectName: "polishFailure"
            visible: panelBox.state === "failed"
            Layout.fillWidth: true
            text: panelBox.panel.polishFailure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption2
            color: panelBox.brand.appleOrange
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Text {
                text: VoiceTexts.dictionary
                font.pixelSize: RavuBrand.textSize.caption
                font.weight: Font.DemiBold
                color: panelBox.brand.inkOpacity(0.68)
            }
            TextArea {
                id: dictionaryEditor
                objectName: "dictionaryEditor"
                Layout.fillWidth: true
                Layout.preferredHeight: 46 + 12
                padding: 6
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: RavuBrand.textSize.caption
                color: panelBox.brand.ink
                text: panelBox.panel.customDictionary
                // Only a user's edit differs from what the polisher holds.
                onTextChanged: if (text !== panelBox.panel.customDictionary) panelBox.panel.editDictionary(text)
                Accessible.name: VoiceTexts.dictionary
                // Tab moves on, as in every other field; the dictionary takes no tab characters.
                Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                background: Rectangle {
                    radius: 8
                    color: panelBox.brand.surfaceCard
                    border.width: 1
                    border.color: panelBox.brand.hairline
                    FocusRing { brand: panelBox.brand; shown: dictionaryEditor.activeFocus; cornerRadius: 8 }
                }
            }
        }
    }
}
