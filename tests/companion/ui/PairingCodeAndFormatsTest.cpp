/*
 * Exercises three helpers of the companion's views: the QR matrix and its module size, the text
 * formats, and the choice and start of a desktop's power settings panel. The format tests switch
 * the default locale of the whole process. The panel tests point PATH at a temporary folder, where
 * small scripts write their own command line to a record file. Reading that file back shows what
 * was started and with which arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLocale>
#include <clocale>

#include "companion/ui/DesktopPowerSettings.h"
#include "companion/ui/PairingQRCode.h"
#include "companion/ui/TextFormats.h"
#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

TEST(PairingQRCode, EncodesTheBytesAtLevelMAndNothingForAnEmptyText) {
    EXPECT_TRUE(ui::encodeQRCode({}).empty());
    const QByteArray uri = "ravu://pair?d=" + QByteArray(300, 'A');
    const ui::QRMatrix code = ui::encodeQRCode(uri);
    // 314 bytes need version 13 at level M, 69 modules a side (level L would fit in version 11,
    // level Q need version 15).
    EXPECT_EQ(code.width, 69);
    EXPECT_EQ(code.dark.size(), 69u * 69u);
    EXPECT_EQ(ui::encodeQRCode(uri), code) << "the same text, the same code";
    EXPECT_NE(ui::encodeQRCode(uri + "B"), code);
    // Beyond what version 40 holds at level M there is no code.
    EXPECT_TRUE(ui::encodeQRCode(QByteArray(2400, 'x')).empty());
}

// Whole device pixels a module, as many as the frame allows, never fewer than two.
TEST(PairingQRCode, ModulesTakeWholeDevicePixels) {
    // 126 / 69 leaves one whole pixel, which is raised to the minimum of two. At ratio 2.0 the
    // frame has 252 pixels, and 252 / 69 = 3.65 is cut to 3.
    EXPECT_EQ(ui::PairingQRCode::modulePixels(69, 126, 1.0), 2);  // 138 pixels: a little over the frame
    EXPECT_EQ(ui::PairingQRCode::modulePixels(69, 126, 2.0), 3);  // 207 of 252
    EXPECT_EQ(ui::PairingQRCode::modulePixels(25, 126, 1.0), 5);
    EXPECT_EQ(ui::PairingQRCode::modulePixels(0, 126, 1.0), 0);
}

TEST(TextFormats, SpeedsReadTheSameInEveryLocale) {
    // 1.25 and 2.75 are exact in binary, so they are true ties and go to the even digit: 1.2 and
    // 2.8. 1.85 is held slightly above its decimal value and so goes up to 1.9.
    const std::pair<double, const char*> cases[] = {
        {3.5, "3.5x"}, {0.6, "0.6x"}, {1.85, "1.9x"}, {1.25, "1.2x"}, {2.75, "2.8x"}, {1.0, "1.0x"},
    };
    const QLocale before;
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"C", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // A format could take its decimal separator from Qt's default or from the C library, so
        // both are switched; German writes a comma.
        std::setlocale(LC_NUMERIC, (std::string(locale) + ".UTF-8").c_str());
        for (const auto& [value, text] : cases)
            EXPECT_EQ(ui::TextFormats::speed(value), text) << locale << " " << value;
    }
    QLocale::setDefault(before);
    std::setlocale(LC_NUMERIC, numeric.c_str());
}

TEST(TextFormats, AmountsInDecimalUnitsAndPercentagesRoundedAwayFromZero) {
    QLocale::setDefault(QLocale::c());
    // Divided by 10^9 this is 1.117; divided by 2^30 it would be 1.04 and read "1.0".
    EXPECT_EQ(ui::TextFormats::dataSize(1'117'320'736), QStringLiteral("1.1 GB"));
    EXPECT_EQ(ui::TextFormats::dataSize(2'500'000), QStringLiteral("2.5 MB"));
    // 12.5 is an exact tie: rounding to even would give 12, rounding away from zero gives 13.
    EXPECT_EQ(ui::TextFormats::percent(0.125), QStringLiteral("13%"));
    EXPECT_EQ(ui::TextFormats::percent(0.994), QStringLiteral("99%"));
    EXPECT_EQ(ui::TextFormats::percent(0), QStringLiteral("0%"));
}

// Fake panels on a PATH of the test's own record what they were started with.
class PowerPanels : public ::testing::Test {
protected:
    void SetUp() override { m_path.emplace("PATH", m_folder.path().string()); }
    void install(const std::string& program) {
        const auto file = m_folder / program;
        // The script runs although PATH holds nothing but the test's folder: the shell is named by
        // its full path and echo is built into it. A true result from the write means an error,
        // hence ASSERT_FALSE.
        ASSERT_FALSE(writeFileAtomically(file, "#!/bin/sh\necho \"$0 $*\" > \"" + record().string() + "\"\n"));
        ::chmod(file.c_str(), 0755);
    }
    std::filesystem::path record() const { return m_folder / "started"; }

    testing::TemporaryFolder m_folder;
    std::optional<testing::ScopedEnvironment> m_path;
};

TEST_F(PowerPanels, TheRunningDesktopsPanelComesFirstThenAnyInstalledOne) {
    EXPECT_FALSE(ui::installedPowerSettingsPanel("GNOME"));
    install("xfce4-power-manager-settings");
    install("gnome-control-center");
    // The desktop's name may be one entry of a colon-separated list. Both panels are installed by
    // now, so the name has to decide.
    const auto gnome = ui::installedPowerSettingsPanel("ubuntu:GNOME");
    ASSERT_TRUE(gnome);
    EXPECT_EQ(gnome->arguments, QStringList{"power"});
    const auto xfce = ui::installedPowerSettingsPanel("XFCE");
    ASSERT_TRUE(xfce);
    EXPECT_TRUE(xfce->program.endsWith("xfce4-power-manager-settings"));
    EXPECT_TRUE(ui::installedPowerSettingsPanel("KDE")) << "another desktop's panel is better than none";
}

TEST_F(PowerPanels, OpeningStartsThePanelWithItsFixedArguments) {
    install("gnome-control-center");
    const testing::ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", std::string("GNOME"));
    ui::openPowerSettings();
    std::optional<std::string> started;
    // Waits at most 200 x 10 ms, two seconds.
    for (int attempt = 0; attempt < 200 && !started; ++attempt) {
        started = readWholeFile(record());
        if (!started) usleep(10000);  // the panel is a separate process
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, (m_folder / "gnome-control-center").string() + " power\n");
}

}  // namespace
}  // namespace ravu
