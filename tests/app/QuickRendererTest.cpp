#include <gtest/gtest.h>

#include <QProcess>

#include "CompanionProcess.h"
#include "app/QuickRendererChoice.h"
#include "platform/graphics/GlRenderer.h"
#include "testing/PrivateXServer.h"

// Which GL counts as software, and the program's child run that names the GL renderer of a
// display: Xvfb has no GPU, so Mesa offers its CPU rasteriser there.
namespace ravu {
namespace {

TEST(GlRenderer, CpuRasterisersCountAsSoftware) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"", false},
    };
    for (const auto& [renderer, software] : cases) {
        SCOPED_TRACE(renderer);
        EXPECT_EQ(platform::isSoftwareGlRenderer(renderer), software);
    }
}

TEST(QuickRendererChoice, TheChildRunNamesTheDisplaysSoftwareGl) {
    const testing::PrivateXServer display;
    ASSERT_TRUE(display.started());
    const testing::CompanionHome home;
    QProcess child;
    child.setProcessEnvironment(home.environment(display.name()));
    child.start(RAVU_COMPANION_EXECUTABLE, {QString::fromLatin1(QuickRendererChoice::kSwitch)});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    const std::string renderer = child.readAllStandardOutput().trimmed().toStdString();
    EXPECT_TRUE(platform::isSoftwareGlRenderer(renderer)) << renderer;
}

}  // namespace
}  // namespace ravu
