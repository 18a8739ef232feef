#pragma once

#include "platform/discovery/ServiceAdvertiser.h"

namespace ravu::platform {

// Publishes through avahi-daemon with libavahi-client on a poll thread of its own per
// advertisement. Without a daemon the advertisement waits for one to appear; a name taken by
// another host is replaced by Avahi's alternative ("name #2").
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service,
                                                    AdvertisementStatusHandler onStatus) override;
};

}  // namespace ravu::platform
