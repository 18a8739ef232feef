// The preferences file as the store reads it at start (a user or another program may have
// written anything there), then a change saved over it; the store's own file loads again.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "core/support/AtomicFile.h"
#include "core/support/PreferencesStore.h"

namespace ravu::fuzz {
namespace {

// A folder of this process's own, removed when it ends; in memory where the system offers it, as
// the store syncs every save to disk.
struct ScratchFolder {
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::filesystem::path path =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("ravu-fuzz-preferences-" + std::to_string(::getpid()));
};

const std::filesystem::path& folder() {
    static const ScratchFolder scratch;
    return scratch.path;
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    const auto file = folder() / "seed.json";
    std::filesystem::remove(file);
    {
        PreferencesStore store(file);
        store.setBool("ravu.telemetry.enabled.v1", true);
        store.setString("ravu.telemetry.supportID.v1", "RAVU-7K3Q-9XZ2");
        store.setInt("ravu.appearance.count", -9007199254740993);
        store.setDouble("ratio", 0.1);
        store.setJson("list", nlohmann::json::array({1, "two", nlohmann::json::object({{"three", nullptr}})}));
    }
    return {readWholeFile(file).value_or("{}")};
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    const auto file = fuzz::folder() / "defaults.json";
    std::filesystem::remove(std::filesystem::path(file) += ".damaged");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    {
        PreferencesStore store(file);
        (void)store.boolValue("ravu.telemetry.enabled.v1");
        (void)store.stringValue("ravu.telemetry.supportID.v1");
        (void)store.intValue("ravu.appearance.count");
        (void)store.doubleValue("ratio");
        (void)store.jsonValue("list");
        fuzz::require(!store.setBool("fuzz", true), "a change saves");
    }
    fuzz::require(PreferencesStore(file).boolValue("fuzz") == true, "the saved file loads again");
    return 0;
}
