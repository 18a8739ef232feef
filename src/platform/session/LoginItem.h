#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace ravu::platform {

// What the session reports for our own login item. Only `enabled` starts us at login.
enum class LoginItemStatus {
    enabled,
    notRegistered,
    disabled,  // registered, but switched off by the user (the entry is hidden)
};

enum class LoginItemError {
    executableUnknown,
    noConfigFolder,
    cannotWrite,
    cannotRemove,
};

// The application's own entry in the list of programs started when the user logs in.
// Main thread only; every call is synchronous and cheap.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() const = 0;
    // Both return nothing on success.
    virtual std::optional<LoginItemError> registerItem() = 0;
    virtual std::optional<LoginItemError> unregisterItem() = 0;
    // `changed` is called, from the event loop, whenever the status may have changed (by anyone);
    // it replaces an earlier callback.
    virtual void watch(std::function<void()> changed) = 0;
};

// The XDG autostart entry of the running executable in the user's configuration folder.
std::unique_ptr<LoginItem> makeLoginItem();

}  // namespace ravu::platform
