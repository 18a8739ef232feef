import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The setup and settings window's content: header, pairing banner, tab bar and the selected
// tab. Its view state starts afresh each time the content is created.
Rectangle {
    id: view
    required property var server
    required property var settings
    required property var shell
    required property var appearance

    readonly property var tabs: [
        { id: "connect", title: "Connect", page: "ConnectTab.qml" },
        { id: "voice", title: "Voice", page: "VoiceTab.qml" },
        { id: "controls", title: "Controls", page: "ControlsTab.qml" },
        { id: "display", title: "Display & Power", page: "DisplayTab.qml" }
    ]
    property string selectedTab: "connect"
    property string hoveredTab: ""
    property bool copiedLink: false
    property bool showTrackpadOverrides: false
    property bool showAlternativeSpeechEngine: false

    readonly property BrandPalette brand: RavuMacBrand.resolve(appearance.windowAppearance)
    readonly property var request: server.pendingPairRequest
    readonly property bool hasRequest: request !== undefined && request !== null

    implicitWidth: 580
    implicitHeight: 620
    color: brand.obsidianBg

    function pageFor(tab) {
        for (const entry of tabs) {
            if (entry.id === tab) return entry.page
        }
        return tabs[0].page
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 26
        spacing: 16

        HeaderBar { brand: view.brand; server: view.server }
        Loader {
            objectName: "pairBannerLoader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            active: view.hasRequest
            visible: active
            sourceComponent: PairBanner { brand: view.brand; server: view.server; request: view.request }
        }
        SettingsTabBar {
            brand: view.brand
            tabs: view.tabs
            selectedTab: view.selectedTab
            hoveredTab: view.hoveredTab
            onTabChosen: tab => view.selectedTab = tab
            onHoverChanged: tab => view.hoveredTab = tab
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
                    source: view.pageFor(view.selectedTab)
                    onLoaded: item.view = view
                }
            }
        }
    }
}
