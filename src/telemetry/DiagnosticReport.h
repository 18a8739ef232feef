#pragma once

#include <map>
#include <string>
#include <vector>

#include "telemetry/RavuDiagnosticEntry.h"

namespace ravu {

struct DiagnosticReportFacts {
    std::string supportID;
    std::string platform;
    std::string appVersion;
    std::string buildNumber;
    std::string deviceModel;
    std::string osVersion;
    bool analyticsEnabled = false;
};

// The plain-text report the user copies for support: the fixed facts, the caller's context lines
// sorted by key (values redacted), then the recent events, oldest first. No final line feed.
std::string buildDiagnosticReport(const DiagnosticReportFacts& facts,
                                  const std::map<std::string, std::string>& extraContext,
                                  const std::vector<RavuDiagnosticEntry>& entries);

}  // namespace ravu
