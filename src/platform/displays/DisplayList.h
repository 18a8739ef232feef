#pragma once

#include <memory>
#include <vector>

namespace ravu::platform {

// One display's bounds in global pointer coordinates; (x, y) is the top-left corner.
struct DisplayBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const DisplayBounds&, const DisplayBounds&) = default;
};

// The active displays, in one stable order that every user of the list shares (display indexes on
// the wire count in it). Used on the main thread.
class DisplayList {
public:
    virtual ~DisplayList() = default;
    // Empty when the displays cannot be listed.
    virtual std::vector<DisplayBounds> activeDisplays() const = 0;
};

// The screens of the running QGuiApplication.
std::unique_ptr<DisplayList> makeDisplayList();

}  // namespace ravu::platform
