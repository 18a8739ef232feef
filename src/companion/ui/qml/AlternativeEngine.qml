import QtQuick
import Ravu.Ui
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The "Alternative Speech Engine" group: open while an alternative engine is chosen or the user
// opened it; the engine bar, its description, and the Whisper model or the hot key.
DisclosureGroup {
    id: group
    required property WindowContext view
    required property string engineTitle
    required property string engineDetail
    readonly property ServerSettings settings: view.settings
    readonly property DictationEngine engine: view.server.dictation
    readonly property DictationPanel panel: view.dictationPanel
    readonly property string mode: view.speechEngine.mode

    objectName: "alternativeEngine"
    brand: view.brand
    expanded: view.showAlternativeSpeechEngine || mode !== "appleNeural"
    contentTopPadding: 10
    accessibleName: VoiceTexts.alternativeEngine
    onExpansionRequested: expanded => group.view.showAlternativeSpeechEngine = expanded
    label: RowLayout {
        Layout.fillWidth: true
        spacing: 6
        SectionTitle { brand: group.brand; text: VoiceTexts.alternativeEngine }
        Item { Layout.fillWidth: true }
        Text {
            text: group.engineTitle
            font.pixelSize: RavuBrand.textSize.caption
            font.weight: Font.Medium
            color: group.brand.inkOpacity(0.5)
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 11
        SegmentedBar {
            objectName: "engineBar"
            brand: group.brand
            options: VoiceTexts.engines
            accessibleName: VoiceTexts.engineBarName
            selection: group.mode
            onChosen: value => group.settings.write("dictationMode", value)
        }
        Text {
            objectName: "engineDetail"
            Layout.fillWidth: true
            text: group.engineDetail
            wrapMode: Text.Wrap
            font.pixelSize: RavuBrand.textSize.caption
            color: group.brand.inkOpacity(0.6)
        }
        HairlineDivider { brand: group.brand; visible: group.mode !== "appleNeural" }
        ColumnLayout {
            objectName: "whisperModelRow"
            visible: group.mode === "localWhisper"
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: VoiceTexts.whisperModel
                    font.pixelSize: RavuBrand.textSize.caption
                    color: group.brand.ink
                }
                BrandPicker {
                    objectName: "whisperModelPicker"
                    Layout.fillWidth: true
                    brand: group.brand
                    options: group.panel.whisperModels
                    selection: group.engine.selectedModel
                    Accessible.name: VoiceTexts.whisperModel
                    onPicked: value => group.panel.chooseWhisperModel(value)
                }
                BrandButton {
                    objectName: "prewarmButton"
                    brand: group.brand
                    kind: "prominent"
                    controlSize: "small"
                    text: VoiceTexts.prewarm
                    onClicked: group.panel.prewarm()
                }
            }
            Text {
                objectName: "whisperStatus"
                Layout.fillWidth: true
                text: VoiceTexts.whisperSource + group.engine.loadStateLabel
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: RavuBrand.textSize.caption2
                color: group.brand.inkOpacity(0.55)
            }
        }
        RowLayout {
            objectName: "hotkeyRow"
            visible: group.mode === "macShortcut"
            Layout.fillWidth: true
            TextField {
                id: triggerKeyField
                objectName: "triggerKeyField"
                Layout.preferredWidth: 195
                placeholderText: VoiceTexts.triggerKey
                Accessible.name: VoiceTexts.triggerKeyName
                text: group.settings.dictationShortcutKey
                // Every edit of the user's is stored as typed; updates from elsewhere write nothing.
                onTextEdited: group.settings.write("dictationShortcutKey", text)
                font.pixelSize: RavuBrand.textSize.caption
                color: group.brand.ink
                placeholderTextColor: group.brand.inkOpacity(0.4)
                background: Rectangle {
                    implicitHeight: 24
                    radius: 6
                    color: group.brand.surfaceCard
                    border.width: 1
                    border.color: group.brand.hairline
                    FocusRing { brand: group.brand; shown: triggerKeyField.activeFocus }
                }
            }
            SegmentedBar {
                objectName: "behaviourBar"
                brand: group.brand
                options: VoiceTexts.behaviours
                accessibleName: VoiceTexts.behaviourBarName
                selection: group.settings.dictationShortcutBehavior
                onChosen: value => group.settings.write("dictationShortcutBehavior", value)
            }
        }
    }
}
