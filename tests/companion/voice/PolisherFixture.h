/*
 * Builds a polisher whose surroundings are all under the test's control, and turns its signals and
 * callbacks into calls that wait for the outcome. A test changes the fields first and then calls
 * make(), which hands them over through environment(). From then on the waiting helpers run the
 * event loop until the polisher has reported.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "TinyModels.h"
#include "companion/voice/polish/LocalLLMPolisher.h"
#include "core/support/PreferencesStore.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/SmallDisk.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/workspace/FixedAccessProbe.h"
#include "testing/platform/workspace/RecordingWorkspace.h"

namespace ravu::testing {

// A polisher on a temporary support folder, a model hub on loopback and a clock that moves 25 ms
// each time it is read.
struct PolisherFixture {
    static constexpr std::uint64_t kGiB = 1ull << 30;
    static constexpr auto kClockStep = std::chrono::milliseconds(25);

    TemporaryFolder folder;
    PreferencesStore preferences{folder / "defaults.json"};
    platform::RecordingWorkspace workspace;
    platform::FixedAccessProbe access;
    LoopbackHttpServer hub;
    // Read when make() is called; a later change does not reach a polisher already built.
    std::uint64_t physicalMemory = 8 * kGiB;  // the smaller model is the default
    FreeSpaceProbe freeSpace = plentyOfDiskSpace;
    // The clock function holds its own share of this counter. It returns the value before the
    // increment, so successive readings are 0, 25 and 50 ms.
    std::shared_ptr<std::atomic<std::int64_t>> ticks = std::make_shared<std::atomic<std::int64_t>>(0);
    // Empty until make(). It is declared after the preferences, workspace, access probe and hub it
    // works with, so it is destroyed before them.
    std::optional<LocalLLMPolisher> polisher;
    std::vector<LocalPolishState> states;  // every state the polisher went through

    std::filesystem::path supportFolder() const { return folder / "support"; }
    std::filesystem::path modelPath(LocalPolishModelOption model) const {
        return LocalLLMPolisher::modelsDirectory(supportFolder()) / rawValue(model);
    }

    LocalLLMPolisherEnvironment environment() {
        return {
            .preferences = preferences,
            .workspace = workspace,
            .access = access,
            .supportFolder = supportFolder(),
            .modelHubBaseUrl = hub.url(),
            .physicalMemoryBytes = physicalMemory,
            .threadCount = 2,
            .now = [ticks = ticks] { return std::chrono::steady_clock::time_point(kClockStep * ticks->fetch_add(1)); },
            .freeSpace = freeSpace};
    }

    LocalLLMPolisher& make() {
        polisher.emplace(environment());
        // The constructor sets the first state before anything can be connected, so it is recorded
        // by hand.
        states = {polisher->state()};
        QObject::connect(&*polisher, &LocalLLMPolisher::stateChanged, &*polisher,
                         [this] { states.push_back(polisher->state()); });
        return *polisher;
    }

    void placeModel(LocalPolishModelOption model, const TinyChatModelSpec& spec = {}) {
        const auto source = polishModel(spec);
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_FALSE(source.empty());
        std::filesystem::create_directories(modelPath(model).parent_path());
        std::filesystem::copy_file(source, modelPath(model), std::filesystem::copy_options::overwrite_existing);
    }

    bool waitForState(LocalPolishState::Kind kind) {
        // Compares the kind alone; a model name or error text has to be checked separately.
        return waitUntil([&] { return polisher->state().kind == kind; });
    }
    bool waitForReady() { return waitForState(LocalPolishState::Kind::ready); }

    // Runs one polish to its end.
    std::optional<std::string> polish(const std::string& text, std::optional<ActiveDictationContext> context = {}) {
        // The outer optional tells whether the callback ran, the inner one whether it brought an
        // answer.
        std::optional<std::optional<std::string>> result;
        polisher->polish(text, std::move(context), [&](const std::optional<std::string>& answer) { result = answer; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); })) << "no polish result";
        return result.value_or(std::nullopt);
    }
};

}  // namespace ravu::testing
