// The server's files as a damaged disk, an older version or a curious user may leave them:
// "identity.json", "settings.json" and "shortcuts.json" through the server's own loader. The
// identity always holds a 32-byte secret and reads back the same; settings and a deck that load
// are saved and load back equal.

#include <QtGlobal>
#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "companion/server/ServerFiles.h"
#include "testing/SampleControlMessages.h"

namespace ravu::fuzz {
namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        // The loader's warnings about files it moves aside would flood the fuzzer's output.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return scratchFolder("files") / "Ravu";
    }();
    return made;
}

void startWith(const std::vector<std::string>& files) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    const char* names[] = {ServerFiles::kIdentityFile, ServerFiles::kSettingsFile, ServerFiles::kShortcutsFile};
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].empty()) std::ofstream(folder() / names[i], std::ios::binary) << files[i];
    }
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    const auto identity = PersistedHostIdentity::makeFresh();
    return {
        joinedParts({encodeJsonText(identity), encodeJsonText(testing::changedSettings()),
                     encodeJsonText(testing::sampleDeck())}),
        joinedParts({R"({"hostID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","secretBase64":"AAAA"})", "{}",
                     R"({"revision":3,"tiles":[]})"}),
    };
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    using namespace ravu::fuzz;
    startWith(partsOf(textOf(data, size), 3));

    ServerFiles files(folder());
    const auto identity = files.loadOrCreateIdentity();
    const auto secret = identity.identity.secretData();
    require(secret && secret->size() == 32, "the identity holds a 32-byte secret");
    if (!identity.unreadable) {
        const auto again = ServerFiles(folder()).loadOrCreateIdentity();
        require(!again.unreadable && again.identity == identity.identity, "the identity reads back the same");
    }

    const ControlSettings settings = files.loadSettings();
    const auto settingsText = files.settingsText(settings);
    require(settingsText && !files.writerOf(ServerFiles::kSettingsFile)(*settingsText), "the settings are saved");
    require(ServerFiles(folder()).loadSettings() == settings, "the settings load back equal");

    if (const auto deck = files.loadShortcutDeck()) {
        const auto deckText = ServerFiles::deckText(*deck);
        require(deckText && !files.writerOf(ServerFiles::kShortcutsFile)(*deckText), "the deck is saved");
        require(ServerFiles(folder()).loadShortcutDeck() == deck, "the deck loads back equal");
    }
    return 0;
}
