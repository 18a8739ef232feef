#include "platform/discovery/AvahiServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <sys/time.h>

#include <algorithm>

#include "platform/Logging.h"

namespace ravu::platform {
namespace {

struct StringListDeleter {
    void operator()(AvahiStringList* list) const { avahi_string_list_free(list); }
};
using StringList = std::unique_ptr<AvahiStringList, StringListDeleter>;

StringList makeTxt(const std::map<std::string, std::string>& entries) {
    AvahiStringList* list = nullptr;
    for (const auto& [key, value] : entries) list = avahi_string_list_add_pair(list, key.c_str(), value.c_str());
    return StringList(list);
}

// A client that could not be made (no system bus) is made again after this, doubling up to
// the longest wait.
constexpr unsigned kFirstRetryMs = 1000;
constexpr unsigned kLongestRetryMs = 30000;

// Thread: the callbacks and everything they call run on the poll thread; the constructor and
// destructor run on the owner's thread while the poll thread is not running.
class AvahiAdvertisement final : public ServiceAdvertisement {
public:
    AvahiAdvertisement(ServiceDescription service, AdvertisementStatusHandler onStatus)
        : m_service(std::move(service)), m_name(m_service.name), m_onStatus(std::move(onStatus)) {
        m_poll = avahi_threaded_poll_new();
        if (m_poll == nullptr) {
            fail("mDNS advertisement unavailable", "no poll thread");
            return;
        }
        const AvahiPoll* api = avahi_threaded_poll_get(m_poll);
        m_reconnect = api->timeout_new(api, nullptr, &reconnectDue, this);
        connectClient();
        if (avahi_threaded_poll_start(m_poll) < 0) fail("mDNS advertisement unavailable", "no poll thread");
    }

    ~AvahiAdvertisement() override {
        if (m_poll != nullptr) avahi_threaded_poll_stop(m_poll);
        if (m_client != nullptr) avahi_client_free(m_client);     // withdraws the entry group with it
        if (m_poll != nullptr) avahi_threaded_poll_free(m_poll);  // and its timeout
    }

    AvahiAdvertisement(const AvahiAdvertisement&) = delete;
    AvahiAdvertisement& operator=(const AvahiAdvertisement&) = delete;

private:
    void report(const AdvertisementStatus& status) const {
        if (m_onStatus) m_onStatus(status);
    }
    void fail(const char* what, const char* reason) const {
        qCWarning(lcNetwork, "%s: %s", what, reason);
        report({AdvertisementState::failed, reason});
    }

    // A client that waits for the daemon when there is none (yet); it fails only without a bus.
    void connectClient() {
        int error = 0;
        m_client =
            avahi_client_new(avahi_threaded_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, &clientChanged, this, &error);
        if (m_client != nullptr) {
            m_retryMs = kFirstRetryMs;
            return;
        }
        qCWarning(lcNetwork, "mDNS advertisement unavailable for now: %s; trying again in %u s", avahi_strerror(error),
                  m_retryMs / 1000);
        report({AdvertisementState::daemonNotRunning, {}});
        reconnectAfter(m_retryMs);
        m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
    }

    void reconnectAfter(unsigned milliseconds) {
        timeval due{};
        avahi_elapse_time(&due, milliseconds, 0);
        const AvahiPoll* api = avahi_threaded_poll_get(m_poll);
        api->timeout_update(m_reconnect, &due);
    }

    // Runs outside the client's own callbacks, so the client can be freed here.
    static void reconnectDue(AvahiTimeout* timeout, void* context) {
        auto* self = static_cast<AvahiAdvertisement*>(context);
        const AvahiPoll* api = avahi_threaded_poll_get(self->m_poll);
        api->timeout_update(timeout, nullptr);
        if (self->m_client != nullptr) avahi_client_free(self->m_client);
        self->m_client = nullptr;
        self->m_group = nullptr;  // freed with its client
        self->connectClient();
    }

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* context) {
        auto* self = static_cast<AvahiAdvertisement*>(context);
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                self->publish(client);
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                if (self->m_group != nullptr) avahi_entry_group_reset(self->m_group);
                self->report({AdvertisementState::starting, {}});
                break;
            case AVAHI_CLIENT_CONNECTING:
                qCInfo(lcNetwork, "mDNS daemon not running; the service is published once it starts");
                self->report({AdvertisementState::daemonNotRunning, {}});
                break;
            case AVAHI_CLIENT_FAILURE:
                if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                    // The daemon or the bus went away: a new client waits for them.
                    qCWarning(lcNetwork,
                              "mDNS daemon connection lost; the service is published again once it is "
                              "back");
                    self->report({AdvertisementState::daemonNotRunning, {}});
                    self->reconnectAfter(0);
                    break;
                }
                self->fail("mDNS advertisement failed", avahi_strerror(avahi_client_errno(client)));
                break;
        }
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context) {
        auto* self = static_cast<AvahiAdvertisement*>(context);
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                qCInfo(lcNetwork, "Advertising \"%s\" as %s on port %u", self->m_name.c_str(),
                       self->m_service.type.c_str(), unsigned{self->m_service.port});
                self->report({AdvertisementState::advertised, {}});
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                self->takeAlternativeName();
                self->publish(avahi_entry_group_get_client(group));
                break;
            case AVAHI_ENTRY_GROUP_FAILURE:
                self->fail("mDNS registration failed",
                           avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
                break;
            case AVAHI_ENTRY_GROUP_UNCOMMITED:
            case AVAHI_ENTRY_GROUP_REGISTERING:
                break;
        }
    }

    void takeAlternativeName() {
        char* alternative = avahi_alternative_service_name(m_name.c_str());
        qCInfo(lcNetwork, "mDNS name \"%s\" is taken; trying \"%s\"", m_name.c_str(), alternative);
        m_name = alternative;
        avahi_free(alternative);
    }

    void publish(AvahiClient* client) {
        if (m_group == nullptr) {
            m_group = avahi_entry_group_new(client, &groupChanged, this);
            if (m_group == nullptr) {
                fail("mDNS registration failed", avahi_strerror(avahi_client_errno(client)));
                return;
            }
        } else {
            avahi_entry_group_reset(m_group);
        }
        const StringList txt = makeTxt(m_service.txt);
        for (;;) {
            int result = avahi_entry_group_add_service_strlst(
                m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), m_name.c_str(),
                m_service.type.c_str(), nullptr, nullptr, m_service.port, txt.get());
            if (result == AVAHI_ERR_COLLISION) {
                takeAlternativeName();
                continue;
            }
            if (result < 0 || (result = avahi_entry_group_commit(m_group)) < 0) {
                fail("mDNS registration failed", avahi_strerror(result));
                return;
            }
            report({AdvertisementState::starting, {}});
            return;
        }
    }

    const ServiceDescription m_service;
    std::string m_name;
    const AdvertisementStatusHandler m_onStatus;
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiTimeout* m_reconnect = nullptr;  // disabled unless a new client is due
    unsigned m_retryMs = kFirstRetryMs;
    AvahiClient* m_client = nullptr;
    AvahiEntryGroup* m_group = nullptr;
};

}  // namespace

std::unique_ptr<ServiceAdvertisement> AvahiServiceAdvertiser::advertise(const ServiceDescription& service,
                                                                        AdvertisementStatusHandler onStatus) {
    return std::make_unique<AvahiAdvertisement>(service, std::move(onStatus));
}

std::unique_ptr<ServiceAdvertiser> makeServiceAdvertiser() { return std::make_unique<AvahiServiceAdvertiser>(); }

}  // namespace ravu::platform
