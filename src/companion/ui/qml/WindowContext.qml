import QtQuick
import Ravu.Ui

// What the window's parts read: the model objects, the palette of the window's appearance and
// the window's own view state, which starts afresh with each new content.
QtObject {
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

    readonly property BrandPalette brand: RavuBrand.resolve(appearance.windowAppearance)

    property string selectedTab: "connect"
    property string hoveredTab: ""
    property bool copiedLink: false
    property bool showTrackpadOverrides: false
    property bool showAlternativeSpeechEngine: false
}
