/*
 * Stands in for the real service advertiser in tests: it records what was advertised and hands out
 * tokens whose destruction clears the entry's flag, so liveCount() tells how many are still held.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/discovery/ServiceAdvertiser.h"

namespace ravu::testing {

// Keeps every advertised service and whether its token still lives.
class RecordingServiceAdvertiser final : public platform::ServiceAdvertiser {
public:
    struct Entry {
        platform::ServiceDescription service;
        // Shared with the Token, so the flag stays valid when m_entries grows and moves its
        // entries, or when the Token outlives the recorder.
        std::shared_ptr<bool> live = std::make_shared<bool>(true);
    };

    std::unique_ptr<platform::ServiceAdvertisement> advertise(const platform::ServiceDescription& service) override {
        m_entries.push_back({service});
        return std::make_unique<Token>(m_entries.back().live);
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t liveCount() const {
        std::size_t count = 0;
        for (const auto& entry : m_entries) count += *entry.live ? 1 : 0;
        return count;
    }

private:
    struct Token final : platform::ServiceAdvertisement {
        explicit Token(std::shared_ptr<bool> live) : live(std::move(live)) {}
        ~Token() override { *live = false; }
        std::shared_ptr<bool> live;
    };

    std::vector<Entry> m_entries;
};

}  // namespace ravu::testing
