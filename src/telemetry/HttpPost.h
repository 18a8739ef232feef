#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace ravu {

class AbortableTransfer;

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

    std::unique_ptr<AbortableTransfer> m_transfer;
    std::thread m_thread;  // last: starts once the transfer exists
};

}  // namespace ravu
