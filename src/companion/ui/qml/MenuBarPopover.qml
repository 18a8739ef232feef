import QtQuick

// The popover window's content: the menu content in the desktop's own appearance.
MenuBarContent {
    required property var appearance
    brand: RavuMacBrand.resolve(appearance.desktopAppearance)
}
