import QtQuick

// The popover window's content: the menu content in the desktop's own appearance.
TrayPopoverContent {
    required property var appearance
    brand: RavuBrand.resolve(appearance.desktopAppearance)
}
