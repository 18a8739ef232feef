import QtQuick
import Ravu.Ui

// A card's title: subheadline, semibold, in ink.
Text {
    required property BrandPalette brand
    textFormat: Text.PlainText
    font.pixelSize: RavuBrand.textSize.subheadline
    font.weight: Font.DemiBold
    color: brand.ink
}
