import QtQuick
import Ravu.Ui
import QtQuick.Controls.Basic

// The end of the local model's row, by the polisher's state: Download, Retry, Cancel, the
// loading spinner, or the ready mark.
Row {
    id: control
    required property DictationPanel panel
    required property BrandPalette brand
    readonly property string state: panel.polishState

    BrandButton {
        objectName: "downloadButton"
        visible: control.state === "notDownloaded" || control.state === "failed"
        brand: control.brand
        kind: "prominent"
        controlSize: "small"
        text: control.state === "failed" ? VoiceTexts.retry : VoiceTexts.download
        onClicked: control.panel.downloadPolishModel()
    }
    BrandButton {
        objectName: "cancelButton"
        visible: control.state === "downloading"
        brand: control.brand
        controlSize: "small"
        text: VoiceTexts.cancel
        onClicked: control.panel.cancelPolishDownload()
    }
    Row {
        objectName: "loadingIndicator"
        visible: control.state === "loading"
        spacing: 6
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            running: parent.visible
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: VoiceTexts.loading
            font.pixelSize: RavuBrand.textSize.caption
            font.weight: Font.Medium
            color: control.brand.inkOpacity(0.65)
        }
    }
    Row {
        objectName: "readyMark"
        visible: control.state === "ready"
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark.circle.fill"
            size: RavuBrand.textSize.caption + 2
            color: control.brand.appleGreen
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: VoiceTexts.ready
            font.pixelSize: RavuBrand.textSize.caption
            font.weight: Font.DemiBold
            color: control.brand.appleGreen
        }
    }
}
