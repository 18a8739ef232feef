#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ravu {

// One HTTP POST of a JSON body, sent on a thread of its own through libcurl. TLS certificates
// and host names are verified; plain http is allowed only to a loopback host, so analytics never
// cross the network in clear. Redirects are not followed and the answer's body is not read.
class HttpPost {
public:
    // The HTTP status of the answer, or absent when none came: transport failure, time-out,
    // abort, or a URL that may not be used.
    using Finished = std::function<void(std::optional<long> status)>;

    // Starts at once; `finished` is called exactly once, on the sending thread.
    HttpPost(std::string url, std::string body, std::chrono::milliseconds timeout, Finished finished);
    ~HttpPost();  // abort(), then waits for the sending thread, which ends promptly

    HttpPost(const HttpPost&) = delete;
    HttpPost& operator=(const HttpPost&) = delete;

    // Stops the transfer as soon as libcurl can; `finished` then reports no status.
    void abort();

private:
    void send(const std::string& url, const std::string& body, std::chrono::milliseconds timeout,
              const Finished& finished);

    std::atomic<bool> m_aborted{false};
    std::mutex m_multiMutex;  // guards m_multi: abort() must not wake a handle being freed
    void* m_multi = nullptr;  // the running transfer's multi handle, for abort() to wake
    std::thread m_thread;
};

// True for "https" URLs and for "http" URLs whose host is loopback (localhost, 127.0.0.0/8, ::1).
bool isPermittedUploadUrl(const std::string& url);

// `base` with the path component `component` appended: one "/" between them, query kept.
// Absent when `base` is not an absolute URL.
std::optional<std::string> appendingPathComponent(const std::string& base, const std::string& component);

// True when `text` is an absolute URL with a scheme and a host.
bool isAbsoluteUrl(const std::string& text);

}  // namespace ravu
