import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The setup and settings window's content: header, pairing banner, tab bar and the selected
// tab. Its view state starts afresh each time the content is created.
Rectangle {
    id: settingsView
    required property var server
    required property var settings
    required property var shell
    required property var appearance
    required property var pairingLink
    required property var dictationPanel

    readonly property var tabs: [
        { id: "connect", title: "Connect" },
        { id: "voice", title: "Voice" },
        { id: "controls", title: "Controls" },
        { id: "display", title: "Display & Power" }
    ]
    property string selectedTab: "connect"
    property string hoveredTab: ""
    property bool copiedLink: false
    property bool showTrackpadOverrides: false
    property bool showAlternativeSpeechEngine: false

    readonly property BrandPalette brand: RavuBrand.resolve(appearance.windowAppearance)
    readonly property var request: server.pendingPairRequest
    readonly property bool hasRequest: request !== undefined && request !== null

    implicitWidth: 580
    implicitHeight: 620
    color: brand.obsidianBg

    function pageFor(tab) {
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
        function onCopied() { settingsView.copiedLink = true }
        function onFeedbackEnded() { settingsView.copiedLink = false }
    }
    Component { id: connectPage; ConnectTab { view: settingsView } }
    Component { id: voicePage; VoiceTab { view: settingsView } }
    Component { id: controlsPage; ControlsTab { view: settingsView } }
    Component { id: displayPage; DisplayTab { view: settingsView } }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 26
        spacing: 16

        HeaderBar { brand: settingsView.brand; server: settingsView.server }
        Loader {
            objectName: "pairBannerLoader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            active: settingsView.hasRequest
            visible: active
            sourceComponent: PairBanner { brand: settingsView.brand; server: settingsView.server; request: settingsView.request }
        }
        SettingsTabBar {
            brand: settingsView.brand
            tabs: settingsView.tabs
            selectedTab: settingsView.selectedTab
            hoveredTab: settingsView.hoveredTab
            onTabChosen: tab => settingsView.selectedTab = tab
            onHoverChanged: tab => settingsView.hoveredTab = tab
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
                    sourceComponent: settingsView.pageFor(settingsView.selectedTab)
                }
            }
        }
    }
}
