#include "companion/server/AddressChangeWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/Logging.h"

namespace ravu {
namespace {

// Messages read per wake-up at most; the rest wake the loop again.
constexpr int kMessagesPerWakeUp = 64;

}  // namespace

AddressChangeWatch::AddressChangeWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed)) {
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        qCWarning(lcNetwork, "Address changes are not watched: %s; the pairing code follows them on Refresh only",
                  std::strerror(errno));
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &AddressChangeWatch::readMessages);
}

AddressChangeWatch::~AddressChangeWatch() {
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
}

// Only the kernel sends to this socket's groups; what the messages say is looked up afresh.
void AddressChangeWatch::readMessages() {
    std::array<char, 8192> buffer;
    bool heard = false;
    for (int read = 0; read < kMessagesPerWakeUp; ++read) {
        const ssize_t length = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (length > 0) {
            heard = true;
            continue;
        }
        if (length < 0 && errno == EINTR) continue;
        // ENOBUFS: the kernel dropped messages for us, so something changed.
        if (length < 0 && errno == ENOBUFS) heard = true;
        break;
    }
    if (heard) tellOnce();
}

void AddressChangeWatch::tellOnce() {
    if (m_tellPending) return;
    m_tellPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tellPending = false;
            m_changed();
        },
        Qt::QueuedConnection);
}

}  // namespace ravu
