#pragma once

#include "platform/discovery/ServiceAdvertiser.h"

namespace ravu::platform {

// Publishes through avahi-daemon with libavahi-client on a poll thread of its own per
// advertisement. Without a daemon the advertisement waits for one to appear; when the daemon or
// the system bus goes away (a restart, an upgrade, a crash) it waits for them to come back and
// publishes again. A name taken by another host is replaced by Avahi's alternative ("name #2").
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service,
                                                    AdvertisementStateHandler onStateChanged) override;
};

}  // namespace ravu::platform
