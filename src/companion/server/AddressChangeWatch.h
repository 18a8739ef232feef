#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace ravu {

// Tells when this computer's IPv4 addresses, its links or its IPv4 routes change, from the
// kernel's routing messages (rtnetlink): a move to another network, a VPN coming up, a cable
// pulled. Which change it was is not told; the caller looks again. A burst of messages is read
// in bounded batches and told once per turn of the event loop. Without a routing socket it logs
// why and tells nothing.
//
// Thread: the main thread.
class AddressChangeWatch final : public QObject {
    Q_OBJECT

public:
    explicit AddressChangeWatch(std::function<void()> changed, QObject* parent = nullptr);
    ~AddressChangeWatch() override;

    AddressChangeWatch(const AddressChangeWatch&) = delete;
    AddressChangeWatch& operator=(const AddressChangeWatch&) = delete;

    bool isWatching() const { return m_fd >= 0; }

private:
    void readMessages();
    void tellOnce();

    std::function<void()> m_changed;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_tellPending = false;
};

}  // namespace ravu
