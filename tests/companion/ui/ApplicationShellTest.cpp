#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

#include "companion/ui/ApplicationShell.h"
#include "companion/ui/FirstRunSetup.h"
#include "companion/ui/SettingsWindow.h"
#include "companion/ui/TrayIcon.h"
#include "testing/ManualShellClock.h"
#include "testing/companion/ui/ViewFixture.h"

// The shell around a real server: when its window opens, what its tray item shows, and how it
// ends.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

struct ShellFixture : testing::ViewFixture {
    std::unique_ptr<ui::ApplicationShell> makeShell(bool useTray, std::chrono::milliseconds shutdownLimit = 2000ms) {
        return std::make_unique<ui::ApplicationShell>(
            *server,
            ui::ApplicationShellServices{telemetry, preferences, standIns.clipboard, shellClock,
                                         [this](std::function<void()> done) { shutdownLocalModel(std::move(done)); }},
            ui::ApplicationShellOptions{
                .useTray = useTray, .followDesktopPortal = false, .localModelShutdownLimit = shutdownLimit});
    }
    std::unique_ptr<testing::PairingDevice> askToPair() {
        auto device = std::make_unique<testing::PairingDevice>(server->tcpPort(), "Ada's iPhone");
        device->ask();
        EXPECT_TRUE(spinUntil([&] { return server->pendingPairRequest().has_value(); }));
        return device;
    }

    testing::ManualShellClock shellClock;
    std::function<void(std::function<void()>)> shutdownLocalModel = [](std::function<void()> done) { done(); };
};

// Without a tray the window is the only way to the companion: it opens at start, and closing it
// quits as Quit does.
TEST(ApplicationShell, WithoutATrayTheWindowOpensAtStartAndClosingItQuits) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(false);
    EXPECT_EQ(shell->trayIcon(), nullptr);
    EXPECT_FALSE(shell->window().isOpen());
    shell->start();
    ASSERT_TRUE(shell->window().isOpen());
    EXPECT_TRUE(fixture.server->isRunning());

    shell->window().view()->close();
    EXPECT_FALSE(fixture.server->isRunning()) << "the same clean shutdown as Quit";
}

// With a tray, closing the window leaves the companion running; the window's scene is destroyed
// and made anew, with fresh view state, when a pairing request or a second launch opens it again.
TEST(ApplicationShell, WithATrayTheClosedWindowIsDestroyedAndMadeAgainOnDemand) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(true);
    shell->start();
    fixture.shellClock.advance(350ms);
    ASSERT_TRUE(shell->window().isOpen());
    QPointer<QQuickView> first = shell->window().view();
    first->rootObject()->setProperty("selectedTab", QStringLiteral("voice"));

    first->close();
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); })) << "the closed window's scene is destroyed";
    EXPECT_TRUE(fixture.server->isRunning());
    auto device = fixture.askToPair();
    ASSERT_TRUE(shell->window().isOpen());
    EXPECT_EQ(shell->window().view()->rootObject()->property("selectedTab").toString(), QStringLiteral("connect"));

    shell->window().view()->close();
    ASSERT_TRUE(spinUntil([&] { return shell->window().view() == nullptr; }));
    shell->handleReopen();
    EXPECT_TRUE(shell->window().isOpen());
}

TEST(ApplicationShell, TheWindowIsResizableDownToItsMinimumAndFitsTheScreen) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(true);
    shell->start();
    shell->handleReopen();
    QQuickView* view = shell->window().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->minimumSize(), ui::SettingsWindow::kMinimumSize);
    EXPECT_GT(view->maximumSize().width(), ui::SettingsWindow::kSize.width());
    const QSize room = view->screen()->availableGeometry().size();
    EXPECT_EQ(view->size(), ui::SettingsWindow::kSize.boundedTo(room).expandedTo(ui::SettingsWindow::kMinimumSize));
}

TEST(ApplicationShell, BeforeStartNothingOpensTheWindow) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(false);
    shell->handleReopen();
    auto device = fixture.askToPair();
    testing::spinFor(50ms);  // the queued bring-to-front has run
    EXPECT_FALSE(shell->window().isOpen());
}

TEST(ApplicationShell, TraySymbolFollowsRequestsAndClients) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(true);
    ASSERT_NE(shell->trayIcon(), nullptr);
    shell->start();
    const auto symbol = [&] { return shell->trayIcon()->symbol(); };
    EXPECT_EQ(symbol(), QStringLiteral("dot.radiowaves.left.and.right"));
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    EXPECT_TRUE(spinUntil([&] { return symbol() == QStringLiteral("wave.3.right.circle.fill"); }));
    auto device = fixture.askToPair();
    EXPECT_EQ(symbol(), QStringLiteral("person.crop.circle.badge.exclamationmark"));
    fixture.server->rejectPendingPairRequest();
    EXPECT_EQ(symbol(), QStringLiteral("wave.3.right.circle.fill"));
    client.close();
    EXPECT_TRUE(spinUntil([&] { return symbol() == QStringLiteral("dot.radiowaves.left.and.right"); }));
}

TEST(ApplicationShell, WithATrayTheWindowOpensAfterTheFirstRunDelayAndSetupCountsAsDone) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(true);
    shell->start();
    fixture.shellClock.advance(349ms);
    EXPECT_FALSE(shell->window().isOpen());
    fixture.shellClock.advance(1ms);
    EXPECT_TRUE(shell->window().isOpen());
    EXPECT_EQ(fixture.preferences.boolValue(ui::FirstRunSetup::kCompletedKey), true);

    // The next launch with access still granted opens nothing by itself.
    shell.reset();
    shell = fixture.makeShell(true);
    shell->start();
    fixture.shellClock.advance(1000ms);
    EXPECT_FALSE(shell->window().isOpen());
}

TEST(ApplicationShell, TerminationWaitsForTheLocalModelAtMostTheLimit) {
    ShellFixture fixture;
    auto shell = fixture.makeShell(false, 100ms);
    shell->start();
    QObject context;
    // The shutdown finishes on the main thread, as the model's does.
    fixture.shutdownLocalModel = [&](std::function<void()> done) { QTimer::singleShot(10ms, &context, done); };
    EXPECT_TRUE(shell->terminate());

    std::function<void()> never;
    fixture.shutdownLocalModel = [&](std::function<void()> done) { never = std::move(done); };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(shell->terminate());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
}

}  // namespace
}  // namespace ravu
