/*
 * Exercises the login item that is kept as a desktop entry in the autostart folder, with a
 * temporary folder as the config home. Registering writes the entry, unregistering removes it, and
 * the status is worked out from the file, so a test can change the file behind the item's back and
 * ask again. Other cases check how the executable path is escaped, which Hidden lines count, which
 * error each failure gives, and where the factory finds its two paths.
 */
#include <gtest/gtest.h>

#include "core/support/AtomicFile.h"
#include "platform/session/DesktopEntry.h"
#include "platform/session/XdgAutostartLoginItem.h"
#include "testing/TemporaryFolder.h"

namespace ravu::platform {
namespace {

using ravu::testing::ScopedEnvironment;
using ravu::testing::TemporaryFolder;

TEST(XdgAutostartLoginItem, RegisterWritesTheEntryAndUnregisterRemovesIt) {
    TemporaryFolder config;
    // The "fresh" folder does not exist yet, so registering has to create it as well as the
    // autostart folder inside.
    XdgAutostartLoginItem item(config.path() / "fresh", "/opt/ravu/bin/ravu-companion");
    const auto entry = config / "fresh/autostart/com.ravu.companion.desktop";
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(readWholeFile(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ravu\n"
              "Exec=\"/opt/ravu/bin/ravu-companion\"\n"
              "Terminal=false\n");
    // Masking with perms::all leaves the plain permission bits, which must be 0700: nobody but the
    // owner may even list the folder.
    EXPECT_EQ(std::filesystem::status(entry.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    EXPECT_EQ(item.registerItem(), std::nullopt) << "registering twice is harmless";
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is not a failure";
}

// The Exec value is quoted as one argument and then escaped as a string value.
TEST(XdgAutostartLoginItem, ExecSurvivesAnyPath) {
    // Two layers add up: a backslash in the path is doubled by the quoting and doubled again by
    // the string escaping, giving four, while a dollar sign gets one backslash that then becomes
    // two. A percent sign is doubled because it would otherwise start a field code.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/home/a b/ravu", R"(Exec="/home/a b/ravu")"},
        {"/x/say \"hi\"", R"(Exec="/x/say \\"hi\\"")"},
        {"/x/$HOME/`id`", R"(Exec="/x/\\$HOME/\\`id\\`")"},
        {"/x/back\\slash", R"(Exec="/x/back\\\\slash")"},
        {"/x/100%u", R"(Exec="/x/100%%u")"},
        {"/x/semi;colon|pipe&'q'", R"(Exec="/x/semi;colon|pipe&'q'")"},
        {"/x/new\nline", R"(Exec="/x/new\nline")"},
    };
    for (const auto& c : cases) {
        const std::string content = XdgAutostartLoginItem::entryContent(c.path);
        // The newline in the search text makes sure that nothing follows the closing quote.
        EXPECT_NE(content.find(std::string(c.exec) + "\n"), std::string::npos) << c.path << "\n" << content;
        // The entry has five lines, so a sixth newline would mean that one from the path got
        // through unescaped and could start a key of its own.
        EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 5) << c.path;
    }
}

TEST(XdgAutostartLoginItem, HiddenEntryIsDisabledUntilRegisteredAgain) {
    TemporaryFolder config;
    XdgAutostartLoginItem item(config.path(), "/usr/bin/ravu-companion");
    const auto entry = config / "autostart/com.ravu.companion.desktop";
    ASSERT_EQ(item.registerItem(), std::nullopt);
    // The entry has a single group, so a line added at the end still belongs to [Desktop Entry].
    ASSERT_FALSE(writeFileAtomically(entry, *readWholeFile(entry) + "Hidden=true\n"));
    EXPECT_EQ(item.status(), LoginItemStatus::disabled);

    // Registering again writes the entry anew, which drops the Hidden line.
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST(DesktopEntry, HiddenCountsOnlyInTheMainGroup) {
    const struct {
        const char* content;
        bool hidden;
    } cases[] = {
        {"[Desktop Entry]\nHidden=true\n", true},
        {"[Desktop Entry]\n  Hidden = true  \r\n", true},
        {"[Desktop Entry]\nHidden=false\n", false},
        {"[Desktop Entry]\nHidden=True\n", false},
        {"[Desktop Entry]\n# Hidden=true\n", false},
        {"[Desktop Action x]\nHidden=true\n[Desktop Entry]\nName=R\n", false},
        {"Hidden=true\n[Desktop Entry]\n", false},
        {"[Desktop Entry]\nX-Hidden=true\nHidden", false},
        {"", false},
    };
    // Spaces around key and value and a carriage return are ignored, but the value is
    // case-sensitive: "True" does not hide the entry.
    for (const auto& c : cases) EXPECT_EQ(desktop_entry::isHidden(c.content), c.hidden) << c.content;
}

TEST(XdgAutostartLoginItem, FailuresAreReported) {
    TemporaryFolder config;
    EXPECT_EQ(XdgAutostartLoginItem(std::nullopt, "/bin/ravu").registerItem(), LoginItemError::noConfigFolder);
    EXPECT_EQ(XdgAutostartLoginItem(std::nullopt, "/bin/ravu").status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(XdgAutostartLoginItem(config.path(), std::nullopt).registerItem(), LoginItemError::executableUnknown);

    // A file where the autostart folder belongs.
    ASSERT_FALSE(writeFileAtomically(config / "autostart", "not a folder"));
    EXPECT_EQ(XdgAutostartLoginItem(config.path(), "/bin/ravu").registerItem(), LoginItemError::cannotWrite);

    // A folder where the entry belongs cannot be removed as a file.
    TemporaryFolder other;
    // The folder has a child because std::filesystem::remove would delete an empty one without
    // complaint.
    std::filesystem::create_directories(other / "autostart/com.ravu.companion.desktop/inside");
    EXPECT_EQ(XdgAutostartLoginItem(other.path(), "/bin/ravu").unregisterItem(), LoginItemError::cannotRemove);
}

TEST(XdgAutostartLoginItem, FactoryUsesTheConfigHomeAndTheRunningExecutable) {
    TemporaryFolder config;
    // The variable has to be set before makeLoginItem() is called, or the entry could land in the
    // real config folder.
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path().string());
    const auto item = makeLoginItem();

    ASSERT_EQ(item->registerItem(), std::nullopt);

    const auto content = readWholeFile(config / "autostart/com.ravu.companion.desktop");
    ASSERT_TRUE(content);
    // On Linux this link leads to the program that is running, here the test itself.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_NE(content->find("Exec=\"" + self.string() + "\"\n"), std::string::npos) << *content;
    EXPECT_TRUE(self.is_absolute());
}

}  // namespace
}  // namespace ravu::platform
