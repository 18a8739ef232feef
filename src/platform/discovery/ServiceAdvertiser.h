#pragma once

#include <cstdint>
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

// Publishes services on the local network. Failures (no daemon, a refused registration) are
// logged by the backend; the caller runs on without the advertisement.
class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
    virtual std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service) = 0;
};

// DNS-SD through the system's mDNS daemon.
std::unique_ptr<ServiceAdvertiser> makeServiceAdvertiser();

}  // namespace ravu::platform
