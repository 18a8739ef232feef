import QtQuick
import Ravu.Ui

// The popover window's content: the menu content in the desktop's own appearance.
TrayPopoverContent {
    required property AppearanceSetting appearance
    brand: RavuBrand.resolve(appearance.desktopAppearance)
}
