#include "telemetry/DiagnosticReport.h"

#include "core/support/UnicodeText.h"
#include "telemetry/SupportIdentifier.h"

namespace ravu {
namespace {

std::string eventLine(const RavuDiagnosticEntry& entry) {
    std::string line = "  [" + formatIso8601(entry.timestamp, false) + "] [" + uppercased(rawValue(entry.level)) +
                       "] " + entry.domain + "." + entry.event;
    if (entry.detail) line += " \u2014 " + *entry.detail;
    return line;
}

}  // namespace

std::string buildDiagnosticReport(const DiagnosticReportFacts& facts,
                                  const std::map<std::string, std::string>& extraContext,
                                  const std::vector<RavuDiagnosticEntry>& entries) {
    std::vector<std::string> lines = {
        "=== Ravu Diagnostic Report ===",
        "Support ID: " + facts.supportID,
        "Platform: " + facts.platform,
        "App Version: " + facts.appVersion + " (" + facts.buildNumber + ")",
        "Device: " + facts.deviceModel,
        "OS: " + facts.osVersion,
        std::string("Anonymous Diagnostics Opt-In: ") + (facts.analyticsEnabled ? "On" : "Off"),
    };
    for (const auto& [key, value] : extraContext) lines.push_back(key + ": " + redactSensitiveTokens(value));
    lines.emplace_back();
    lines.push_back("Recent Events (" + std::to_string(entries.size()) + "):");
    if (entries.empty()) lines.emplace_back("  (none recorded yet)");
    for (const auto& entry : entries) lines.push_back(eventLine(entry));

    std::string report;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) report += '\n';
        report += lines[i];
    }
    return report;
}

}  // namespace ravu
