#include "platform/session/XdgAutostartLoginItem.h"

#include "core/support/AtomicFile.h"
#include "core/support/XdgFolders.h"
#include "platform/session/DesktopEntry.h"

namespace ravu::platform {

namespace {

constexpr const char* kEntryName = "com.ravu.companion.desktop";

std::optional<std::filesystem::path> runningExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::optional<std::filesystem::path> configHome,
                                             std::optional<std::filesystem::path> executable)
    : m_configHome(std::move(configHome)), m_executable(std::move(executable)) {}

std::optional<std::filesystem::path> XdgAutostartLoginItem::entryFile() const {
    if (!m_configHome) return std::nullopt;
    return *m_configHome / "autostart" / kEntryName;
}

std::string XdgAutostartLoginItem::entryContent(const std::filesystem::path& executable) {
    // Exec is quoted first, then escaped as any string value: a backslash in the path ends up
    // as four backslashes in the file, as the format asks.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ravu\n"
           "Exec=" +
           desktop_entry::escapeStringValue(desktop_entry::quoteExecArgument(executable.native())) +
           "\n"
           "Terminal=false\n";
}

LoginItemStatus XdgAutostartLoginItem::status() const {
    const auto file = entryFile();
    if (!file) return LoginItemStatus::notRegistered;
    const auto content = readWholeFile(*file);
    if (!content) return LoginItemStatus::notRegistered;
    return desktop_entry::isHidden(*content) ? LoginItemStatus::disabled : LoginItemStatus::enabled;
}

std::optional<LoginItemError> XdgAutostartLoginItem::registerItem() {
    if (!m_executable) return LoginItemError::executableUnknown;
    const auto file = entryFile();
    if (!file) return LoginItemError::noConfigFolder;
    // New folders below the configuration home are private, as the XDG rules ask.
    if (createFolders(file->parent_path(), 0700)) return LoginItemError::cannotWrite;
    if (writeFileAtomically(*file, entryContent(*m_executable))) return LoginItemError::cannotWrite;
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLoginItem::unregisterItem() {
    const auto file = entryFile();
    if (!file) return std::nullopt;
    std::error_code error;
    std::filesystem::remove(*file, error);
    if (error) return LoginItemError::cannotRemove;
    return std::nullopt;
}

void XdgAutostartLoginItem::watch(std::function<void()> changed) {
    m_notifier.reset();
    m_watch.reset();
    m_lookAgain.disconnect();
    m_lookAgain.stop();
    const auto file = entryFile();
    if (!file) return;  // no entry can come or go
    m_watch = std::make_unique<PathWatch>(*file);
    if (m_watch->descriptor() < 0) {
        // Out of inotify instances: look as often as the user would expect to see a change.
        QObject::connect(&m_lookAgain, &QTimer::timeout, &m_lookAgain, changed);
        m_lookAgain.start(1500);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_watch->descriptor(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this, changed = std::move(changed)] {
                         if (m_watch->takeChanges()) changed();
                     });
}

std::unique_ptr<LoginItem> makeLoginItem() {
    return std::make_unique<XdgAutostartLoginItem>(configHome(), runningExecutable());
}

}  // namespace ravu::platform
