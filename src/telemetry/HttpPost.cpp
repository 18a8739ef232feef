#include "telemetry/HttpPost.h"

#include <curl/curl.h>
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace ravu {
namespace {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlText {
    void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlText>;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t discardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::unique_ptr<CURLU, UrlCleanup> parseUrl(const std::string& text) {
    std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

CurlString urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return CurlString(text);
}

bool isLoopbackHost(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1") return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) == 4 && a == 127 && b < 256 && c < 256 &&
           d < 256;
}

}  // namespace

bool isAbsoluteUrl(const std::string& text) {
    const auto url = parseUrl(text);
    return url && urlPart(url.get(), CURLUPART_SCHEME) && urlPart(url.get(), CURLUPART_HOST);
}

bool isPermittedUploadUrl(const std::string& text) {
    const auto url = parseUrl(text);
    if (!url) return false;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    if (!scheme || !host) return false;
    const std::string schemeText(scheme.get());
    return schemeText == "https" || (schemeText == "http" && isLoopbackHost(host.get()));
}

std::optional<std::string> appendingPathComponent(const std::string& base, const std::string& component) {
    const auto url = parseUrl(base);
    if (!url) return std::nullopt;
    const auto path = urlPart(url.get(), CURLUPART_PATH);
    std::string joined = path ? path.get() : "/";
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += component;
    if (curl_url_set(url.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto full = urlPart(url.get(), CURLUPART_URL);
    if (!full) return std::nullopt;
    return std::string(full.get());
}

HttpPost::HttpPost(std::string url, std::string body, std::chrono::milliseconds timeout, Finished finished) {
    initialiseCurlOnce();
    m_thread = std::thread([this, url = std::move(url), body = std::move(body), timeout,
                            finished = std::move(finished)] { send(url, body, timeout, finished); });
}

HttpPost::~HttpPost() {
    abort();
    if (m_thread.joinable()) m_thread.join();
}

void HttpPost::abort() {
    m_aborted = true;
    // curl_multi_wakeup may be called from any thread while the transfer polls.
    std::lock_guard lock(m_multiMutex);
    if (m_multi != nullptr) curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpPost::send(const std::string& url, const std::string& body, std::chrono::milliseconds timeout,
                    const Finished& finished) {
    pthread_setname_np(pthread_self(), "ravu-tele-post");
    if (!isPermittedUploadUrl(url)) return finished(std::nullopt);

    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    std::unique_ptr<curl_slist, ListCleanup> headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    // No "Expect: 100-continue" round trip before the body.
    if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (!easy || !multi || !headers) return finished(std::nullopt);

    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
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
    curl_multi_add_handle(multi.get(), easy.get());

    {
        std::lock_guard lock(m_multiMutex);
        m_multi = multi.get();
    }
    int running = 1;
    while (running > 0 && !m_aborted) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    {
        std::lock_guard lock(m_multiMutex);
        m_multi = nullptr;
    }

    std::optional<long> status;
    int remaining = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &remaining)) {
        if (message->msg != CURLMSG_DONE || message->data.result != CURLE_OK || m_aborted) continue;
        long code = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code);
        if (code > 0) status = code;
    }
    curl_multi_remove_handle(multi.get(), easy.get());
    finished(status);
}

}  // namespace ravu
