#pragma once

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ravu {

struct CurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;

// libcurl's process-wide set-up, done once whichever thread asks first.
void initialiseCurlOnce();

// True for "https" URLs and for "http" URLs whose host is loopback (localhost, 127.0.0.0/8, ::1):
// nothing this program sends or fetches crosses the network in clear.
bool isPermittedTransferUrl(const std::string& url);

// True when `text` is an absolute URL with a scheme and a host.
bool isAbsoluteUrl(const std::string& text);

// `base` with the path component `component` appended: one "/" between them, query kept.
// Absent when `base` is not an absolute URL.
std::optional<std::string> appendingPathComponent(const std::string& base, const std::string& component);

// Runs one prepared easy handle to its end on the calling thread, while abort() from any other
// thread stops it at once (the wait is woken, not polled).
class AbortableTransfer {
public:
    // The transfer's result; CURLE_ABORTED_BY_CALLBACK once aborted, also when abort() came first.
    CURLcode run(CURL* easy);
    void abort();
    bool aborted() const { return m_aborted; }

private:
    std::atomic<bool> m_aborted{false};
    std::mutex m_multiMutex;   // guards m_multi: abort() must not wake a handle being freed
    CURLM* m_multi = nullptr;  // the running transfer's multi handle, for abort() to wake
};

}  // namespace ravu
