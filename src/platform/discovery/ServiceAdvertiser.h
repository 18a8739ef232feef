#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ravu::platform {

// A DNS-SD service that stays published while this token lives.
class ServiceAdvertisement {
public:
    virtual ~ServiceAdvertisement() = default;
};

struct ServiceDescription {
    std::string name;  // the instance name users see; renamed by the backend on a collision
    std::string type;  // "_service._tcp"
    std::uint16_t port = 0;
    std::map<std::string, std::string> txt;
};

// Where an advertisement stands. It moves between these for as long as it lives: a daemon that
// goes away takes it back to waitingForDaemon, and its return to published.
enum class AdvertisementState {
    waitingForDaemon,  // no mDNS daemon to publish with, for now
    publishing,        // handed to the daemon, not yet announced (or renamed after a collision)
    published,         // announced on the network
    failed,            // refused by the daemon; nothing more happens
};

// Called with each new state, on a thread of the backend's own.
using AdvertisementStateHandler = std::function<void(AdvertisementState)>;

// Publishes services on the local network. Failures (no daemon, a refused registration) are
// logged by the backend and told through the handler; the caller runs on without the
// advertisement.
class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
    virtual std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service,
                                                            AdvertisementStateHandler onStateChanged) = 0;
};

// DNS-SD through the system's mDNS daemon.
std::unique_ptr<ServiceAdvertiser> makeServiceAdvertiser();

}  // namespace ravu::platform
