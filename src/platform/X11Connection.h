#pragma once

#include <memory>
#include <optional>

// Xlib's display type, declared here so that headers stay free of the X11 headers and their
// macros (None, Bool, Status, ...), which clash with Qt.
struct _XDisplay;

namespace ravu::platform {

struct X11ConnectionCloser {
    void operator()(_XDisplay* display) const;
};

// One Xlib connection of our own, closed with its owner.
using X11Connection = std::unique_ptr<_XDisplay, X11ConnectionCloser>;

// Opens the named display (the one in $DISPLAY when null); null when it does not answer.
X11Connection openX11Connection(const char* displayName = nullptr);

// Where the pointer stands on the default screen's root window.
struct RootPointer {
    int x = 0;
    int y = 0;
};

// Empty when the pointer is on another X screen.
std::optional<RootPointer> queryRootPointer(_XDisplay* display);

}  // namespace ravu::platform
