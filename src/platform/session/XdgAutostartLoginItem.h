#pragma once

#include <filesystem>
#include <optional>

#include "platform/session/LoginItem.h"

namespace ravu::platform {

// The login item as an XDG autostart entry "<config home>/autostart/com.ravu.companion.desktop"
// that runs `executable`. Enabled means the entry is there and not hidden.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // Either may be absent when the system does not say; registering then fails.
    XdgAutostartLoginItem(std::optional<std::filesystem::path> configHome,
                          std::optional<std::filesystem::path> executable);

    LoginItemStatus status() const override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;

    std::optional<std::filesystem::path> entryFile() const;
    // The whole entry as it is written.
    static std::string entryContent(const std::filesystem::path& executable);

private:
    std::optional<std::filesystem::path> m_configHome;
    std::optional<std::filesystem::path> m_executable;
};

}  // namespace ravu::platform
