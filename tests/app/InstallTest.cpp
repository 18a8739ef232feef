/*
 * Installs the finished build into a temporary prefix with cmake and then inspects the resulting
 * tree: the executable, the desktop entry, and the icons as SVG and in nine PNG sizes. It needs a
 * completed build in RAVU_BUILD_FOLDER.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include "testing/TemporaryFolder.h"

// `cmake --install` lays the program out as desktops expect an application.
namespace ravu {
namespace {

// A file that cannot be opened reads as empty text, so a missing desktop entry fails each line
// check below.
std::string readText(const std::filesystem::path& file) {
    std::string text;
    if (std::FILE* stream = std::fopen(file.c_str(), "r")) {
        char buffer[4096];
        // Appends just the bytes read, since the buffer has no terminator: 5000 bytes arrive as
        // 4096 and then 904.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, got);
        std::fclose(stream);
    }
    return text;
}

TEST(Install, PutsTheProgramItsDesktopEntryAndItsIcons) {
    const testing::TemporaryFolder prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.setStandardOutputFile(QProcess::nullDevice());
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(RAVU_BUILD_FOLDER),
                                            QStringLiteral("--prefix"), QString::fromStdString(prefix.path())});
    // The checks below mean nothing without an installed tree, so a failed start, a timeout or an
    // error status ends the test here.
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0);

    const auto program = prefix / "bin" / "ravu-companion";
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
    EXPECT_NE(std::filesystem::status(program).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    // The entry's id is the one the autostart entry uses; its icon is named after it.
    const std::string entry = readText(prefix / "share" / "applications" / "com.ravu.companion.desktop");
    // The line feeds on both sides pin whole lines: "TryExec=ravu-companion" or an Exec line with
    // arguments would not match.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Ravu\n", "\nExec=ravu-companion\n",
                             "\nIcon=com.ravu.companion\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }

    const auto icons = prefix / "share" / "icons" / "hicolor";
    const std::string svg = readText(icons / "scalable" / "apps" / "com.ravu.companion.svg");
    EXPECT_EQ(svg, readText(RAVU_TEST_FIXTURES "/../../src/companion/ui/icons/com.ravu.companion.svg"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const QImage png(QString::fromStdString((icons / name / "apps" / "com.ravu.companion.png").string()));
        // An image that is missing or unreadable loads as a null QImage of size 0x0, so this check
        // covers its presence too.
        EXPECT_EQ(png.size(), QSize(size, size));
        // Drawn, not blank: the tile's middle is opaque.
        EXPECT_EQ(qAlpha(png.pixel(size / 2, size / 2)), 255);
    }
}

}  // namespace
}  // namespace ravu
