#include "telemetry/TelemetryClock.h"

#include <condition_variable>
#include <mutex>

namespace ravu {
namespace {

class SystemTelemetryClock final : public TelemetryClock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point monotonicNow() const override { return std::chrono::steady_clock::now(); }

    bool sleepFor(std::chrono::steady_clock::duration duration, std::stop_token stop) override {
        return sleepUntil(std::chrono::steady_clock::now() + duration, stop);
    }

    bool sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies but a stop request, so this returns at the deadline or at stop.
        return !wake.wait_until(lock, stop, deadline, [] { return false; }) && !stop.stop_requested();
    }
};

}  // namespace

TelemetryClock& systemTelemetryClock() {
    static SystemTelemetryClock clock;
    return clock;
}

}  // namespace ravu
