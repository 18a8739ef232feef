#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ravu::testing {

// Gathers what other threads hand over and lets the test wait for a count of it. A closed
// collector takes nothing more and wakes every wait, so a source that ended early does not hold
// the test for the whole timeout. Thread-safe.
template <class Item>
class WaitingCollector {
public:
    void add(Item item) {
        const std::lock_guard lock(m_mutex);
        if (m_closed) return;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
    }
    void close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    // Everything gathered once there are at least `count` items, the collector closed or the
    // timeout passed, whichever comes first.
    std::vector<Item> waitFor(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_items.size() >= count || m_closed; });
        return m_items;
    }
    std::vector<Item> items() const {
        const std::lock_guard lock(m_mutex);
        return m_items;
    }
    std::size_t size() const {
        const std::lock_guard lock(m_mutex);
        return m_items.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Item> m_items;
    bool m_closed = false;
};

}  // namespace ravu::testing
