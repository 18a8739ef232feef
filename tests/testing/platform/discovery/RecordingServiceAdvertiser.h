#pragma once

#include <memory>
#include <vector>

#include "platform/discovery/ServiceAdvertiser.h"

namespace ravu::platform {

// Keeps every advertised service, whether its token still lives and its status handler, through
// which a test reports what the daemon would.
class RecordingServiceAdvertiser final : public ServiceAdvertiser {
public:
    struct Entry {
        ServiceDescription service;
        std::shared_ptr<bool> live = std::make_shared<bool>(true);
        AdvertisementStatusHandler onStatus;
    };

    std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service,
                                                    AdvertisementStatusHandler onStatus) override {
        m_entries.push_back({service, std::make_shared<bool>(true), std::move(onStatus)});
        return std::make_unique<Token>(m_entries.back().live);
    }
    // Reports `status` for the newest advertisement.
    void report(const AdvertisementStatus& status) const {
        if (!m_entries.empty() && m_entries.back().onStatus) m_entries.back().onStatus(status);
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
