#include <gtest/gtest.h>

#include <map>

#include "companion/ui/PairingQRCode.h"
#include "testing/companion/ui/ViewFixture.h"

// The Connect tab against a real server: devices, checklist, badges and the pairing commands.
namespace ravu {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;
using testing::WindowScene;

// The tiles differ in nothing but their random ids, so a test can tell two decks apart by tile
// count and revision alone.
ShortcutDeckSnapshot deckOf(int tiles, std::int64_t revision) {
    std::vector<SyncedShortcutTile> list;
    for (int i = 0; i < tiles; ++i) {
        list.emplace_back(Uuid::random(), "Paste", "doc.on.clipboard", RailAction::paste, true, false);
    }
    return {revision, std::move(list)};
}

TEST(ConnectTab, TheDeviceCardListsTheClientsWithTheirTransportAndTheSyncedShortcuts) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    EXPECT_FALSE(window.shows("deviceCard"));

    testing::TestClient& network = fixture.greetedClient("Ada's iPad");
    ASSERT_TRUE(spinUntil([&] { return window.shows("deviceCard"); }));
    // A connected client is not enough for the count: it stays hidden until a deck has been
    // synced, which happens further down.
    EXPECT_FALSE(window.shows("shortcutCount"));
    fixture.connectUSB(7).greet("Grace's iPhone");
    // Waits for both rows, because the loop below would pass unnoticed over a row that is still to
    // come.
    ASSERT_TRUE(spinUntil([&] { return window.scene().findAll("deviceRow").size() == 2; }));
    const auto rows = window.scene().findAll("deviceRow");
    for (QQuickItem* row : rows) {
        const QString name = testing::QmlScene::findIn(row, "deviceName").value(0)->property("text").toString();
        const bool usb = testing::QmlScene::findIn(row, "usbTag").value(0)->isVisible();
        // Comparing two booleans checks both directions in one line: the row named "Grace's
        // iPhone" must have the tag (true == true) and the network row must not (false == false).
        // The rows are told apart by name, so their order does not matter.
        EXPECT_EQ(usb, name == QStringLiteral("Grace's iPhone")) << name.toStdString();
    }

    network.send(msg::UpdateShortcutDeck{deckOf(1, 1)});
    ASSERT_TRUE(spinUntil([&] { return window.shows("shortcutCount"); }));
    EXPECT_EQ(window.text("shortcutCount"), QStringLiteral("1 shortcuts synced"));

    fixture.clients.clear();
    // The server learns of the lost connections later than the test drops them, hence the wait.
    // With the last client gone, the card has to go as well.
    EXPECT_TRUE(spinUntil([&] { return !window.shows("deviceCard"); }));
}

// Every device family has its own symbol and label, whatever the device calls itself.
TEST(ConnectTab, EachDeviceFamilyShowsItsSymbolAndLabel) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    struct Case {
        ClientPlatform platform;
        const char* symbol;
        const char* label;
    };
    const Case cases[] = {
        {ClientPlatform::iPhone, "iphone", "iPhone"},
        {ClientPlatform::iPad, "ipad", "iPad"},
        {ClientPlatform::visionPro, "visionpro", "Vision Pro"},
        {ClientPlatform::watch, "applewatch", "Watch"},
        {ClientPlatform::mac, "macmini", "Mac"},
    };
    // Wrapping the label in markup gives each client a unique name, such as "<b>iPhone</b>", that
    // serves below as the key for finding its row. It also differs from the plain label, so a row
    // that showed the name in place of the label would fail.
    for (const Case& c : cases) fixture.greetedClient(std::string("<b>") + c.label + "</b>", c.platform);
    ASSERT_TRUE(spinUntil([&] { return window.scene().findAll("deviceRow").size() == std::ssize(cases); }));
    std::map<QString, QQuickItem*> rowByName;
    for (QQuickItem* row : window.scene().findAll("deviceRow")) {
        QQuickItem* name = testing::QmlScene::findIn(row, "deviceName").value(0);
        EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText) << "a device name is no markup";
        rowByName[name->property("text").toString()] = row;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The map's operator[] inserts a null pointer for a name it does not hold, so a row that
        // never appeared is caught by the assertion that follows and not by a crash further on.
        QQuickItem* row = rowByName[QStringLiteral("<b>%1</b>").arg(c.label)];
        ASSERT_NE(row, nullptr);
        const auto part = [&](const char* name) { return testing::QmlScene::findIn(row, name).value(0); };
        EXPECT_EQ(part("platformSymbol")->property("name").toString(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(part("platformLabel")->property("text").toString(), QString::fromUtf8(c.label));
    }
}

// Each row is done exactly when its owner says so, and a row's button calls its own operation.
TEST(ConnectTab, ChecklistRowsFollowTheirOwnersAndTheirButtonsCallThem) {
    testing::ViewFixture fixture;
    fixture.access.set(platform::HostAccess{.inputInjection = false, .screenCapture = false});
    // Makes the permissions take in the denied access before the window opens, so that all three
    // rows start undone. No refresh is called after this point: a later change of access can reach
    // the page only through a button's click.
    fixture.permissions.refresh();
    WindowScene window(fixture, "connect");
    const auto button = [&](const char* row) { return window.partIn(row, "checklistAction"); };
    for (const char* row : {"accessRow", "speechRow", "screenRow"}) EXPECT_TRUE(button(row)->isVisible()) << row;

    // The prompts only look again here: granting happens outside, the button reads it.
    fixture.access.set(platform::HostAccess{.inputInjection = true, .screenCapture = false});
    window.scene().click(button("accessRow"));
    EXPECT_FALSE(button("accessRow")->isVisible());
    // Only input injection has been granted so far, so the screen row must stay undone although
    // the access was just read again.
    EXPECT_TRUE(button("screenRow")->isVisible());
    fixture.access.set(platform::HostAccess{.inputInjection = true, .screenCapture = true});
    window.scene().click(button("screenRow"));
    EXPECT_FALSE(button("screenRow")->isVisible());

    // "Load" starts the chosen model's load; the subtitle follows the engine's state.
    EXPECT_TRUE(fixture.voice.engine().loadState().isIdle());
    window.scene().click(button("speechRow"));
    EXPECT_FALSE(fixture.voice.engine().loadState().isIdle());
    // Both sides are read anew on each pass. The load may move on while the test waits, and a
    // label taken once beforehand could be out of date by the time the subtitle is compared with
    // it.
    EXPECT_TRUE(spinUntil([&] {
        return window.part("speechRow")->property("subtitle").toString() ==
               QString::fromStdString(fixture.voice.engine().statusLabel(fixture.server->settings().dictationMode));
    }));
}

TEST(ConnectTab, BadgesAndTheAddressLineFollowTheServer) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    QQuickItem* usb = window.part("usbBadge");
    EXPECT_EQ(usb->property("title").toString(), QStringLiteral("USB Ready"));
    EXPECT_TRUE(usb->property("active").toBool());
    // rgb() reduces both colours to 8 bits a channel, for example 0.04 to 10 of 255, so tiny
    // differences in how the fractions were stored do not count.
    EXPECT_EQ(usb->property("activeColor").value<QColor>().rgb(), QColor::fromRgbF(0.04, 0.52, 1.0).rgb());

    // The device is attached but sends no greeting in this test, so "USB Live" depends on the
    // attachment and not on a finished handshake.
    fixture.connectUSB(3);
    ASSERT_TRUE(spinUntil([&] { return fixture.server->attachedUSBDeviceCount() == 1; }));
    EXPECT_EQ(usb->property("title").toString(), QStringLiteral("USB Live"));
    EXPECT_EQ(usb->property("activeColor").value<QColor>().rgb(), QColor::fromRgbF(0.19, 0.82, 0.35).rgb());

    QQuickItem* tailscale = window.part("tailscaleBadge");
    // Whether the machine running the test has such an endpoint is not controlled here. The
    // expected values are therefore taken from the server, and the test holds in both cases.
    EXPECT_EQ(tailscale->property("active").toBool(), fixture.server->hasTailscaleEndpoint());
    EXPECT_EQ(tailscale->property("title").toString(), fixture.server->hasTailscaleEndpoint()
                                                           ? QStringLiteral("Tailscale")
                                                           : QStringLiteral("Tailscale Optional"));
}

// The Wi-Fi badge and the title follow what the mDNS advertiser reports, with a short reason when
// nothing is advertised; the address line then leaves out the ".local" name nobody can resolve.
TEST(ConnectTab, DiscoverabilityFollowsTheAdvertisersRealState) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    const QStringList endpoints = fixture.server->endpoints();
    ASSERT_FALSE(endpoints.isEmpty());
    // The rest of the test relies on the ".local" name being the first endpoint: mid(1) drops
    // exactly that one, so a list of name, A and B gives "A  ·  B" as the line without the name.
    ASSERT_TRUE(endpoints.first().endsWith(QStringLiteral(".local")));
    const QString addresses = QStringList(endpoints.mid(1)).join(QStringLiteral("  \u00b7  "));
    const auto wifiActive = [&] { return window.part("wifiBadge")->property("active").toBool(); };
    struct Case {
        platform::AdvertisementStatus status;
        bool active;
        const char* title;
        const char* problem;
        QString addressLine;
    };
    // A failed advertisement carries its own reason, which is appended to "Not advertised: ". The
    // missing daemon comes with an empty reason and gets a fixed sentence.
    const Case cases[] = {
        {{platform::AdvertisementState::advertised, {}},
         true,
         "Discoverable Nearby",
         "",
         endpoints.join(QStringLiteral("  \u00b7  "))},
        {{platform::AdvertisementState::daemonNotRunning, {}},
         false,
         "Not Discoverable Nearby",
         "Not advertised: the mDNS daemon (avahi-daemon) is not running.",
         addresses},
        {{platform::AdvertisementState::failed, "Local name collision"},
         false,
         "Not Discoverable Nearby",
         "Not advertised: Local name collision",
         addresses},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fixture.advertiser.report(c.status);
        // The problem text serves as the signal that the report has arrived. It differs in all
        // three cases, so the wait cannot end on the text left by the case before.
        ASSERT_TRUE(spinUntil([&] { return window.text("discoveryProblem") == QString::fromUtf8(c.problem); }));
        EXPECT_EQ(wifiActive(), c.active);
        EXPECT_EQ(window.text("discoveryTitle"), QString::fromUtf8(c.title));
        // An empty problem text must hide the item altogether, not leave an empty line on the
        // page.
        EXPECT_EQ(window.shows("discoveryProblem"), *c.problem != '\0');
        EXPECT_EQ(window.text("addressLine"), c.addressLine);
    }
}

// A damaged key file was replaced: the tab says what the user must do, until a device pairs.
TEST(ConnectTab, TheNoticeTellsThatTheDevicesMustPairAgain) {
    // The cut-off JSON must be on disk before the server reads its key, so it is written in the
    // function handed to the fixture and not in the test's body. A false result from
    // writeFileAtomically means success here. A failed assertion leaves just this function, as
    // GoogleTest's fatal assertions return from the function they stand in.
    testing::ViewFixture fixture([](testing::ViewFixture& f) {
        std::filesystem::create_directories(f.options.supportFolder);
        ASSERT_FALSE(writeFileAtomically(f.options.supportFolder / "identity.json", "{\"hostID\":"));
    });
    WindowScene window(fixture, "connect");
    ASSERT_TRUE(window.shows("pairingNotice"));
    EXPECT_EQ(window.text("pairingNotice"),
              QStringLiteral("The pairing key could not be read and was replaced: pair your devices again"));

    // The order is fixed: the device asks, the server holds the request as pending, the approval
    // answers it, and only then does the device have an answer to read. Approving before the
    // request has arrived would find nothing to approve.
    testing::PairingDevice device(fixture.server->tcpPort(), "Phone");
    device.ask();
    ASSERT_TRUE(spinUntil([&] { return fixture.server->pendingPairRequest().has_value(); }));
    fixture.server->approvePendingPairRequest();
    ASSERT_TRUE(device.answer());
    EXPECT_TRUE(spinUntil([&] { return !window.shows("pairingNotice"); }));
}

TEST(ConnectTab, CopyLinkPutsTheSensitiveLinkOnTheClipboardAndTakesItBackLater) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    auto& clipboard = fixture.standIns.clipboard;
    const std::string link = fixture.server->pairingURI().toStdString();
    ASSERT_FALSE(link.empty());

    window.click("copyLinkButton");
    EXPECT_EQ(clipboard.text(), link);
    EXPECT_EQ(clipboard.sensitivity(), platform::TextSensitivity::Secret);
    EXPECT_EQ(window.text("copyLinkButton"), QStringLiteral("Copied ✓"));
    fixture.shellClock.advance(1000ms);
    window.click("copyLinkButton");  // a second click does not extend the first one's feedback
    // This is 1500 ms after the first click but 500 ms after the second, so the label can have
    // changed back only if the feedback is timed from the first.
    fixture.shellClock.advance(500ms);
    EXPECT_EQ(window.text("copyLinkButton"), QStringLiteral("Copy Link"));

    // 60 s after the second copy the link goes; the first copy's time leaves it to the second.
    fixture.shellClock.advance(59000ms);
    // The clock stands at 60500 ms: more than 60 s after the first copy, but 59.5 s after the
    // second, made at 1000 ms.
    EXPECT_EQ(clipboard.text(), link);
    fixture.shellClock.advance(1000ms);
    EXPECT_EQ(clipboard.text(), "");

    // Something copied in between is not ours to clear.
    window.click("copyLinkButton");
    clipboard.setText("a note", platform::TextSensitivity::Ordinary);
    // This goes past the 60 s limit of the last copy, so the note survives the moment of clearing
    // itself and not merely the time before it.
    fixture.shellClock.advance(61000ms);
    EXPECT_EQ(clipboard.text(), "a note");
}

TEST(ConnectTab, RefreshBuildsTheLinkAgain) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    const QString link = fixture.server->pairingURI();
    // The code is opened before the link is emptied, so that the refresh alone has to bring the
    // tile back, with no second press on this button.
    window.click("showCodeButton");
    fixture.server->setPairingURI(QString());
    EXPECT_FALSE(window.shows("qrTile"));
    window.click("refreshButton");
    // Refreshing gives the same link as before, because the key is unchanged; a reset is what
    // changes it.
    EXPECT_EQ(fixture.server->pairingURI(), link);
    EXPECT_TRUE(window.shows("qrTile"));
}

// A new key: the clients are dropped, the code changes, and the old secret opens nothing.
TEST(ConnectTab, ResetKeyChangesTheCodeAndTheOldSecretIsRefused) {
    testing::ViewFixture fixture;
    WindowScene window(fixture, "connect");
    // Kept as a copy from before the reset, both to prove that the key changed and to try it on
    // the server afterwards.
    const Bytes oldSecret = fixture.secret();
    testing::TestClient& client = fixture.greetedClient("Ada's iPad");
    ASSERT_TRUE(spinUntil([&] { return window.shows("deviceCard"); }));
    window.click("showCodeButton");
    const auto* code = qobject_cast<ui::PairingQRCode*>(window.part("pairingQRCode"));
    ASSERT_NE(code, nullptr);
    // The matrix is copied, since the same item goes on to show the new code and is read again
    // through the same pointer.
    const ui::QRMatrix before = code->matrix();

    // The first press only asks; Cancel keeps the key, the second "Reset Key" resets it.
    window.click("resetKeyButton");
    EXPECT_TRUE(window.shows("resetConfirmation"));
    EXPECT_FALSE(window.shows("pairingCommands"));
    window.click("cancelResetButton");
    EXPECT_EQ(fixture.secret(), oldSecret);
    EXPECT_TRUE(window.shows("pairingCommands"));
    window.click("resetKeyButton");
    window.click("confirmResetButton");
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(spinUntil([&] { return !window.shows("deviceCard"); }));
    EXPECT_NE(fixture.secret(), oldSecret);
    EXPECT_EQ(code->uri(), fixture.server->pairingURI());
    EXPECT_NE(code->matrix(), before);

    testing::TestClient stale(fixture.server->tcpPort(), oldSecret);
    stale.send(msg::Hello{{Uuid::random(), "Old Phone", ClientPlatform::iPhone, 1, std::nullopt}});
    EXPECT_TRUE(stale.waitForClose());
    // The counterpart to the refused client: the same kind of greeting with the current secret is
    // welcomed, so the refusal above was due to the secret and not to the message.
    testing::TestClient current(fixture.server->tcpPort(), fixture.secret());
    current.send(msg::Hello{{Uuid::random(), "New Phone", ClientPlatform::iPhone, 1, std::nullopt}});
    EXPECT_TRUE(current.nextOf<msg::Welcome>());
}

}  // namespace
}  // namespace ravu
