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
// goes away takes it back to daemonNotRunning, and its return to advertised.
enum class AdvertisementState {
    starting,          // on its way to the daemon
    advertised,        // published under its name
    daemonNotRunning,  // waits for the mDNS daemon to appear
    failed,            // refused by the daemon; `reason` says why; nothing more happens
};

struct AdvertisementStatus {
    AdvertisementState state = AdvertisementState::starting;
    std::string reason;  // short, for `failed`
};

// Told each state the advertisement reaches, on the backend's own thread.
using AdvertisementStatusHandler = std::function<void(const AdvertisementStatus&)>;

// Publishes services on the local network. Failures (no daemon, a refused registration) are
// logged by the backend and reported to the handler; the caller runs on without the
// advertisement.
class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
    virtual std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service,
                                                            AdvertisementStatusHandler onStatus) = 0;
};

// DNS-SD through the system's mDNS daemon.
std::unique_ptr<ServiceAdvertiser> makeServiceAdvertiser();

}  // namespace ravu::platform
