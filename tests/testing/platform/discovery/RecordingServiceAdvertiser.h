#pragma once

#include <memory>
#include <vector>

#include "platform/discovery/ServiceAdvertiser.h"

namespace ravu::platform {

// Keeps every advertised service and whether its token still lives; a test tells the
// advertisement's states through its handler.
class RecordingServiceAdvertiser final : public ServiceAdvertiser {
public:
    struct Entry {
        ServiceDescription service;
        AdvertisementStateHandler report;
        std::shared_ptr<bool> live = std::make_shared<bool>(true);
    };

    std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service,
                                                    AdvertisementStateHandler onStateChanged) override {
        m_entries.push_back({service, std::move(onStateChanged)});
        return std::make_unique<Token>(m_entries.back().live);
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t liveCount() const {
        std::size_t count = 0;
        for (const auto& entry : m_entries) count += *entry.live ? 1 : 0;
        return count;
    }

private:
    struct Token final : ServiceAdvertisement {
        explicit Token(std::shared_ptr<bool> live) : live(std::move(live)) {}
        ~Token() override { *live = false; }
        std::shared_ptr<bool> live;
    };

    std::vector<Entry> m_entries;
};

}  // namespace ravu::platform
