import QtQuick
import Ravu.Ui
import QtQuick.Controls.Basic

// The end of the local model's row, by the polisher's state: Download, Retry, Cancel, the
// loading spinner, or the ready mark.
Item {
    id: control
    required property var panel
    required property BrandPalette brand
    readonly property string state: panel.polishState

    implicitWidth: current.implicitWidth
    implicitHeight: current.implicitHeight
    readonly property Item current: state === "downloading" ? cancel
        : state === "loading" ? loading : state === "ready" ? ready : download

    BrandButton {
        id: download
        objectName: "downloadButton"
        visible: control.current === this
        brand: control.brand
        kind: "prominent"
        controlSize: "small"
        text: control.state === "failed" ? "Retry" : "Download"
        onClicked: control.panel.downloadPolishModel()
    }
    BrandButton {
        id: cancel
        objectName: "cancelButton"
        visible: control.current === this
        brand: control.brand
        controlSize: "small"
        text: "Cancel"
        onClicked: control.panel.cancelPolishDownload()
    }
    Row {
        id: loading
        objectName: "loadingIndicator"
        visible: control.current === this
        spacing: 6
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            running: parent.visible
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Loading…"
            font.pixelSize: RavuBrand.textSize.caption
            font.weight: Font.Medium
            color: control.brand.inkOpacity(0.65)
        }
    }
    Row {
        id: ready
        objectName: "readyMark"
        visible: control.current === this
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark.circle.fill"
            size: RavuBrand.textSize.caption + 2
            color: control.brand.appleGreen
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Ready"
            font.pixelSize: RavuBrand.textSize.caption
            font.weight: Font.DemiBold
            color: control.brand.appleGreen
        }
    }
}
