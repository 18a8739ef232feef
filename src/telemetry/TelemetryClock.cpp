#include "telemetry/TelemetryClock.h"

#include <condition_variable>
#include <mutex>

namespace ravu {
namespace {

class SystemTelemetryClock final : public TelemetryClock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }

    bool sleepFor(std::chrono::steady_clock::duration duration, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies but a stop request, so this returns after the whole duration or at stop.
        return !wake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
    }
};

}  // namespace

TelemetryClock& systemTelemetryClock() {
    static SystemTelemetryClock clock;
    return clock;
}

}  // namespace ravu
