import QtQuick
import Ravu.Ui
import QtQuick.Layouts

// The Voice tab: the speech engine and its status, smart polish with the local model, live
// auto-typing, and the alternative engines. This system has no built-in speech analyzer, so
// the first engine runs on Whisper and says so.
ColumnLayout {
    id: tab
    required property WindowContext view
    readonly property ServerSettings settings: view.settings
    readonly property DictationEngine engine: view.server.dictation
    readonly property DictationPanel panel: view.dictationPanel
    readonly property BrandPalette brand: view.brand
    readonly property string mode: view.speechEngine.mode
    readonly property string engineTitle: VoiceTexts.engineTitle(mode)
    readonly property string engineDetail: VoiceTexts.engineDetail(mode)

    spacing: 14

    Card {
        brand: tab.brand
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 13
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolIcon { name: "waveform.circle.fill"; size: RavuBrand.textSize.title2 + 5; color: tab.brand.appleGreen }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    SectionTitle { objectName: "engineTitle"; brand: tab.brand; text: tab.engineTitle }
                    Text {
                        objectName: "engineStatus"
                        Layout.fillWidth: true
                        text: tab.view.speechEngine.statusLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: RavuBrand.textSize.caption
                        color: tab.brand.inkOpacity(0.6)
                    }
                }
                StatusBadge {
                    objectName: "readinessBadge"
                    brand: tab.brand
                    title: tab.view.speechEngine.ready ? VoiceTexts.ready : VoiceTexts.onDemand
                    active: tab.view.speechEngine.ready
                    activeColor: tab.brand.appleGreen
                }
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "smartPolish"
                brand: tab.brand
                checked: tab.settings.smartPolishTranscripts
                title: VoiceTexts.smartPolish
                explanation: VoiceTexts.smartPolishDetail
                labelSpacing: 3
                onToggled: value => tab.settings.write("smartPolishTranscripts", value)
                Text {
                    objectName: "polishStatus"
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    text: tab.engine.smartPolishStatusLabel
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: RavuBrand.textSize.caption2
                    font.weight: Font.Medium
                    color: tab.panel.polishState === "ready" ? tab.brand.appleGreen : tab.brand.inkOpacity(0.58)
                }
            }
            LocalModelPanel {
                visible: tab.settings.smartPolishTranscripts && tab.panel.hasLocalModel
                view: tab.view
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "liveTyping"
                brand: tab.brand
                title: VoiceTexts.liveTyping
                explanation: VoiceTexts.liveTypingDetail
                checked: tab.settings.streamDictationLive
                onToggled: value => tab.settings.write("streamDictationLive", value)
            }
        }
    }

    Card {
        brand: tab.brand
        AlternativeEngine { view: tab.view; engineTitle: tab.engineTitle; engineDetail: tab.engineDetail }
    }
}
