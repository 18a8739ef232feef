import QtQuick
import Ravu.Ui
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The setup and settings window's content: header, pairing banner, tab bar and the selected
// tab. Its view state starts afresh each time the content is created.
Rectangle {
    id: settingsView
    required property RavuServer server
    required property ServerSettings settings
    required property ShellActions shell
    required property AppearanceSetting appearance
    required property PairingLink pairingLink
    required property PairingCodeReveal pairingCode
    required property DiscoveryStatus discovery
    required property DictationPanel dictationPanel
    required property SpeechEngineStatus speechEngine
    required property PowerModeChoice powerMode
    required property TrackpadChoices trackpad

    property alias selectedTab: context.selectedTab
    property alias showTrackpadOverrides: context.showTrackpadOverrides
    property alias showAlternativeSpeechEngine: context.showAlternativeSpeechEngine
    readonly property BrandPalette brand: context.brand
    readonly property bool hasRequest: server.pendingPairRequest !== undefined && server.pendingPairRequest !== null

    implicitWidth: 580
    implicitHeight: 620
    color: brand.obsidianBg

    WindowContext {
        id: context
        server: settingsView.server
        settings: settingsView.settings
        shell: settingsView.shell
        appearance: settingsView.appearance
        pairingLink: settingsView.pairingLink
        pairingCode: settingsView.pairingCode
        discovery: settingsView.discovery
        dictationPanel: settingsView.dictationPanel
        speechEngine: settingsView.speechEngine
        powerMode: settingsView.powerMode
        trackpad: settingsView.trackpad
    }

    function pageFor(tab: string): Component {
        switch (tab) {
        case "voice": return voicePage
        case "controls": return controlsPage
        case "display": return displayPage
        default: return connectPage
        }
    }

    // Each copy shows its feedback for its own time; the first to end takes the title back.
    Connections {
        target: settingsView.pairingLink
        function onCopied() { context.copiedLink = true }
        function onFeedbackEnded() { context.copiedLink = false }
    }
    // Qt 6.4's lint misses the file's ids inside a component; they are in scope at run time.
    // qmllint disable unqualified
    Component { id: connectPage; ConnectTab { view: context } }
    Component { id: voicePage; VoiceTab { view: context } }
    Component { id: controlsPage; ControlsTab { view: context } }
    Component { id: displayPage; DisplayTab { view: context } }
    Component {
        id: pairBanner
        PairBanner { brand: settingsView.brand; server: settingsView.server; request: settingsView.server.pendingPairRequest }
    }
    // qmllint enable unqualified

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 26
        spacing: 16

        HeaderBar { brand: settingsView.brand; server: settingsView.server; shell: settingsView.shell }
        Loader {
            objectName: "pairBannerLoader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            active: settingsView.hasRequest
            visible: active
            sourceComponent: pairBanner
        }
        SettingsTabBar {
            brand: settingsView.brand
            tabs: WindowTexts.tabs
            selectedTab: context.selectedTab
            hoveredTab: context.hoveredTab
            onTabChosen: tab => context.selectedTab = tab
            onHoverChanged: tab => context.hoveredTab = tab
        }
        ScrollView {
            id: scroll
            objectName: "tabScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ColumnLayout {
                width: scroll.availableWidth
                spacing: 14
                Loader {
                    objectName: "tabLoader"
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.bottomMargin: 24
                    sourceComponent: settingsView.pageFor(context.selectedTab)
                }
            }
        }
    }
}
