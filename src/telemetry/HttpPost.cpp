/*
 * Carries one blocking libcurl request from start to answer on a thread that the constructor
 * starts. The result comes back through one callback on that thread, whether the request was
 * refused, failed or answered. The destructor joins the thread, so the callback must not destroy
 * its own HttpPost; RavuTelemetryWorker posts a job that does so on another thread.
 */
#include "telemetry/HttpPost.h"

#include <pthread.h>

#include <memory>

#include "transfer/CurlTransfer.h"

namespace ravu {
namespace {

struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl takes any return value other than size * count as a write error, so claiming the whole
// block keeps the transfer going. Without this callback the body would go to stdout.
std::size_t discardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

HttpPost::HttpPost(std::string url, std::string body, std::chrono::milliseconds timeout, Finished finished)
    : m_transfer(std::make_unique<AbortableTransfer>()) {
    initialiseCurlOnce();
    // The lambda owns the URL and body for the thread's whole life. CURLOPT_POSTFIELDS keeps only
    // a pointer, so the body must outlive the transfer.
    m_thread = std::thread([this, url = std::move(url), body = std::move(body), timeout,
                            finished = std::move(finished)] { send(url, body, timeout, finished); });
}

HttpPost::~HttpPost() {
    // Must come before the join, which could otherwise last as long as the time-out.
    abort();
    if (m_thread.joinable()) m_thread.join();
}

void HttpPost::abort() { m_transfer->abort(); }

void HttpPost::send(const std::string& url, const std::string& body, std::chrono::milliseconds timeout,
                    const Finished& finished) {
    // Linux allows 15 characters in a thread name; this one has 14.
    pthread_setname_np(pthread_self(), "ravu-tele-post");
    if (!isPermittedTransferUrl(url)) return finished(std::nullopt);

    CurlEasyHandle easy(curl_easy_init());
    std::unique_ptr<curl_slist, ListCleanup> headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    // No "Expect: 100-continue" round trip before the body.
    if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (!easy || !headers) return finished(std::nullopt);

    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, discardBody);
    // A loopback address never goes through a proxy.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");

    std::optional<long> status;
    // CURLE_OK only means that an answer arrived: a 404 or 500 gets here too and is passed on for
    // the caller to judge.
    if (m_transfer->run(easy.get()) == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code);
        if (code > 0) status = code;
    }
    finished(status);
}

}  // namespace ravu
