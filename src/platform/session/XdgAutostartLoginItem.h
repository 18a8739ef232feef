#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/files/PathWatch.h"
#include "platform/session/LoginItem.h"

namespace ravu::platform {

// The login item as an XDG autostart entry "<config home>/autostart/com.ravu.companion.desktop"
// that runs `executable`. Enabled means the entry is there and not hidden. The entry is watched
// with inotify, so that a change by the user or another program is heard of without polling.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // Either may be absent when the system does not say; registering then fails.
    XdgAutostartLoginItem(std::optional<std::filesystem::path> configHome,
                          std::optional<std::filesystem::path> executable);

    LoginItemStatus status() const override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;
    void watch(std::function<void()> changed) override;

    std::optional<std::filesystem::path> entryFile() const;
    // The whole entry as it is written.
    static std::string entryContent(const std::filesystem::path& executable);

private:
    std::optional<std::filesystem::path> m_configHome;
    std::optional<std::filesystem::path> m_executable;
    std::unique_ptr<PathWatch> m_watch;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_lookAgain;  // only when the system cannot watch
};

}  // namespace ravu::platform
