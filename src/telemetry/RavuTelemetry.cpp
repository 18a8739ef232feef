/*
 * Serves callers from a few fields cached under m_lock and passes recording, uploading and later
 * preference writes to the worker as jobs. An event is completed on the calling thread with the
 * identifier, opt-in and host facts of that moment, then queued. A report goes the other way: the
 * worker supplies the entries, and the cached fields are read when its job runs. The mutex is not
 * recursive, so supportID() and isEnabled() must not be called while it is held.
 */
#include "telemetry/RavuTelemetry.h"

#include "core/support/UnicodeText.h"
#include "telemetry/DiagnosticReport.h"
#include "telemetry/SupportIdentifier.h"

namespace ravu {
namespace {

// The newest entries a report asks for; a shorter ring gives what it has.
constexpr int kReportEntries = 60;

}  // namespace

RavuTelemetry::RavuTelemetry(PreferencesStore& preferences, Options options)
    : m_preferences(preferences), m_host(std::move(options.host)), m_worker(std::move(options.worker)) {
    // Preferences are read and written directly here, as no job that uses them has been submitted
    // yet.
    const auto stored = m_preferences.stringValue(kSupportIDKey);
    if (stored && ravu::isValidSupportID(*stored)) {
        m_cachedSupportID = *stored;
    } else {
        m_cachedSupportID = ravu::generateSupportID();
        m_preferences.setString(kSupportIDKey, m_cachedSupportID);
    }
    if (m_preferences.contains(kEnabledKey)) {
        // A value of another type than a boolean reads as off.
        m_cachedEnabled = m_preferences.boolValue(kEnabledKey).value_or(false);
    } else {
        m_cachedEnabled = true;
        m_preferences.setBool(kEnabledKey, true);
    }
}

std::string RavuTelemetry::supportID() const {
    std::lock_guard lock(m_lock);
    return m_cachedSupportID;
}

bool RavuTelemetry::isEnabled() const {
    std::lock_guard lock(m_lock);
    return m_cachedEnabled;
}

// The flag changes first, so events submitted after this call stay out of the upload queue. The
// clearing job runs behind the events already waiting, so those are recorded in the ring and then
// removed from the queue as well.
void RavuTelemetry::setEnabled(bool enabled) {
    {
        std::lock_guard lock(m_lock);
        m_cachedEnabled = enabled;
    }
    m_worker.submit([this, enabled] { m_preferences.setBool(kEnabledKey, enabled); });
    if (!enabled) m_worker.clearQueue();
}

// Events submitted earlier keep the old identifier, because each record carries its own copy.
void RavuTelemetry::adoptSharedSupportID(std::optional<std::string_view> candidate) {
    if (!candidate) return;
    const std::string trimmed(trimmedBy(*candidate, isWhiteSpaceOrNewline));
    if (!ravu::isValidSupportID(trimmed)) return;
    {
        std::lock_guard lock(m_lock);
        m_cachedSupportID = trimmed;
    }
    // Captures the string by value, since the job may run after the caller's view is gone.
    m_worker.submit([this, trimmed] { m_preferences.setString(kSupportIDKey, trimmed); });
}

void RavuTelemetry::configure(std::string_view apiKey, std::string_view host, std::optional<std::string> appVersion,
                              std::optional<std::string> buildNumber, std::optional<std::string> platform) {
    // Linux has no bundle information; the program's own version stands in for it.
    std::string version = appVersion.value_or(RAVU_APP_VERSION);
    std::string build = buildNumber.value_or("1");
    std::string platformName = platform.value_or("Linux");
    {
        std::lock_guard lock(m_lock);
        m_configuredVersion = version;
        m_configuredBuild = build;
        m_configuredPlatform = platformName;
    }
    // The worker gets its own set of these values for event properties; the copies cached above
    // serve the report.
    m_worker.applyConfiguration(std::string(apiKey), std::string(host), std::move(version), std::move(build),
                                std::move(platformName));
}

void RavuTelemetry::track(std::string_view event, std::string_view domain, RavuTelemetryProperties properties) {
    submitEvent(event, domain, RavuDiagnosticEntry::Level::info, std::nullopt, std::move(properties));
}

void RavuTelemetry::recordError(std::string_view event, std::string_view domain, std::string_view detail,
                                RavuTelemetryProperties properties) {
    // Redacted before the record is queued, so the raw detail does not reach the ring or the
    // files. The properties are passed on as given.
    submitEvent(event, domain, RavuDiagnosticEntry::Level::error, ravu::redactSensitiveTokens(detail),
                std::move(properties));
}

// Shared path of track and recordError. With analytics off the record is still submitted, and the
// worker adds it to the ring only.
void RavuTelemetry::submitEvent(std::string_view event, std::string_view domain, RavuDiagnosticEntry::Level level,
                                std::optional<std::string> detail, RavuTelemetryProperties properties) {
    TelemetryEventRecord record{
        .event = std::string(event),
        .distinctID = supportID(),
        .domain = std::string(domain),
        .level = level,
        .detail = std::move(detail),
        .properties = std::move(properties),
        .sendToPostHog = isEnabled(),  // the opt-in now, not when the job runs
        .deviceModel = m_host.deviceModel,
        .osVersion = m_host.osVersion,
    };
    m_worker.enqueue(std::move(record));
}

void RavuTelemetry::flush() {
    if (isEnabled()) m_worker.flush();
}

// The worker raises a limit below 1 to 1, so 0 yields the newest entry. With 100 entries and a
// limit of 60, the reply gets positions 40 to 99, oldest first.
void RavuTelemetry::recentDiagnostics(int limit, std::function<void(std::vector<RavuDiagnosticEntry>)> reply) {
    m_worker.recentEntries(limit, std::move(reply));
}

void RavuTelemetry::exportDiagnosticReport(std::map<std::string, std::string> extraContext,
                                           std::function<void(std::string report)> reply) {
    // The job captures `this`, which stays valid because m_worker is destroyed before the other
    // members.
    m_worker.recentEntries(kReportEntries, [this, extraContext = std::move(extraContext),
                                            reply = std::move(reply)](std::vector<RavuDiagnosticEntry> entries) {
        DiagnosticReportFacts facts;
        {
            // Read when the job runs, so a setEnabled call made after the request can already show
            // in the report.
            std::lock_guard lock(m_lock);
            facts.supportID = m_cachedSupportID;
            facts.analyticsEnabled = m_cachedEnabled;
            facts.platform = m_configuredPlatform;
            facts.appVersion = m_configuredVersion;
            facts.buildNumber = m_configuredBuild;
        }
        facts.deviceModel = m_host.deviceModel;
        facts.osVersion = m_host.osVersion;
        // Called after the lock is released, so the reply may itself call supportID() or
        // isEnabled() without deadlock.
        reply(buildDiagnosticReport(facts, extraContext, entries));
    });
}

void RavuTelemetry::afterPendingWork(std::function<void()> done) { m_worker.afterPendingWork(std::move(done)); }

// The ravu:: prefix selects the free function; without it each of these three wrappers would call
// itself forever.
std::string RavuTelemetry::redactSensitiveTokens(std::string_view text) { return ravu::redactSensitiveTokens(text); }
std::string RavuTelemetry::generateSupportID() { return ravu::generateSupportID(); }
bool RavuTelemetry::isValidSupportID(std::string_view text) { return ravu::isValidSupportID(text); }

}  // namespace ravu
