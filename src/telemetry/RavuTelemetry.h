#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/PreferencesStore.h"
#include "telemetry/HostFacts.h"
#include "telemetry/RavuTelemetryWorker.h"

namespace ravu {

struct RavuTelemetryOptions {
    TelemetryWorkerOptions worker;
    HostFacts host = HostFacts::detect();
};

// The process's telemetry: records usage and failures, owns the support identifier and the
// analytics opt-in, and builds the diagnostic report. Callable from any thread; no call blocks on
// disk or network or reports failure. It answers from values cached under one lock and hands the
// real work to its worker as jobs, in call order. main() makes the one instance and passes it on.
class RavuTelemetry {
public:
    static constexpr std::string_view kSupportIDKey = "ravu.telemetry.supportID.v1";
    static constexpr std::string_view kEnabledKey = "ravu.telemetry.enabled.v1";

    using Options = RavuTelemetryOptions;

    // Reads the support identifier (making and storing one when missing or invalid) and the
    // opt-in (storing "on" when missing). `preferences` must outlive this object.
    explicit RavuTelemetry(PreferencesStore& preferences, Options options = {});

    RavuTelemetry(const RavuTelemetry&) = delete;
    RavuTelemetry& operator=(const RavuTelemetry&) = delete;

    std::string supportID() const;
    bool isEnabled() const;
    // Turning analytics off also empties the queue (and aborts an upload); the ring stays.
    void setEnabled(bool enabled);
    // Takes over a client's identifier when it is valid after trimming; ignores it otherwise.
    void adoptSharedSupportID(std::optional<std::string_view> candidate);

    // Absent version and build take the program's version and "1"; an absent platform "Linux".
    void configure(std::string_view apiKey, std::string_view host, std::optional<std::string> appVersion = {},
                   std::optional<std::string> buildNumber = {}, std::optional<std::string> platform = {});

    void track(std::string_view event, std::string_view domain, RavuTelemetryProperties properties = {});
    // `detail` must be a fixed description, never message text; it is redacted and cut as well.
    void recordError(std::string_view event, std::string_view domain, std::string_view detail,
                     RavuTelemetryProperties properties = {});
    // Starts an upload while analytics are on; does not wait for it.
    void flush();

    // The replies run on the worker thread; post them to your own thread as needed.
    void recentDiagnostics(int limit, std::function<void(std::vector<RavuDiagnosticEntry>)> reply);
    void exportDiagnosticReport(std::map<std::string, std::string> extraContext,
                                std::function<void(std::string report)> reply);
    // Calls `done` on the worker thread once everything asked before has been carried out and no
    // upload is in flight.
    void afterPendingWork(std::function<void()> done);

    static std::string redactSensitiveTokens(std::string_view text);
    static std::string generateSupportID();
    static bool isValidSupportID(std::string_view text);

private:
    void submitEvent(std::string_view event, std::string_view domain, RavuDiagnosticEntry::Level level,
                     std::optional<std::string> detail, RavuTelemetryProperties properties);

    PreferencesStore& m_preferences;  // written only from worker jobs, off the callers' threads
    const HostFacts m_host;

    mutable std::mutex m_lock;  // guards the five fields below; held for single reads and writes
    std::string m_cachedSupportID;
    bool m_cachedEnabled = true;
    std::string m_configuredPlatform = "Linux";
    std::string m_configuredVersion = "1.0.0";
    std::string m_configuredBuild = "1";

    RavuTelemetryWorker m_worker;  // last: destroyed first, so no job outlives the fields above
};

}  // namespace ravu
