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
    readonly property string engineTitle: mode === "macShortcut" ? "External Mac Hotkey" : "Whisper Offline"
    readonly property string engineDetail: mode === "macShortcut"
        ? "Presses your configured Mac hotkey to drive the dictation app you use on this desktop."
        : mode === "localWhisper"
        ? "On-demand whisper.cpp Whisper running locally on the CPU — best for 99 languages, heavy accents, or noisy rooms."
        : "Automatic whisper.cpp Whisper fallback: this system has no built-in speech engine."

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
                    title: tab.view.speechEngine.ready ? "Ready" : "On Demand"
                    active: tab.view.speechEngine.ready
                    activeColor: tab.brand.appleGreen
                }
            }
            HairlineDivider { brand: tab.brand }
            SwitchRow {
                objectName: "smartPolish"
                brand: tab.brand
                checked: tab.settings.smartPolishTranscripts
                title: "Smart Polish (On-Device LLM · $0 Local)"
                explanation: "Fixes mid-thought restarts, homophones, pauses, fillers & spoken lists privately on your Mac's CPU."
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
                title: "Auto-Type on Long Pauses (4.5s)"
                explanation: "Off (recommended): live preview on iPhone, then insert one polished thought on Stop/Send."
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
