/*
 * Builds and checks URLs with libcurl's own parser, so the permission check reads scheme and host
 * as the library does. It also drives one easy handle through a private multi handle, whose poll
 * another thread can wake. The running transfer publishes that multi handle under a mutex and
 * withdraws it before it is freed, while an atomic flag carries the abort itself.
 */
#include "transfer/CurlTransfer.h"

#include <cstdio>

namespace ravu {
namespace {

struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlText {
    void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlText>;

std::unique_ptr<CURLU, UrlCleanup> parseUrl(const std::string& text) {
    std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    // With no flags set curl guesses no scheme, so text such as "host/path" fails here instead of
    // being read as http.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

CurlString urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return CurlString(text);
}

bool isLoopbackHost(std::string host) {
    // curl hands back an IPv6 host in its brackets: "[::1]" becomes "::1" here.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1") return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "127.0.0.1.example" converts five fields, not four, and
    // is refused as a mere name.
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) == 4 && a == 127 && b < 256 && c < 256 &&
           d < 256;
}

}  // namespace

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isAbsoluteUrl(const std::string& text) {
    const auto url = parseUrl(text);
    return url && urlPart(url.get(), CURLUPART_SCHEME) && urlPart(url.get(), CURLUPART_HOST);
}

std::optional<std::string> appendingPathComponent(const std::string& base, const std::string& component) {
    const auto url = parseUrl(base);
    if (!url) return std::nullopt;
    const auto path = urlPart(url.get(), CURLUPART_PATH);
    std::string joined = path ? path.get() : "/";
    // "/v1" and "/v1/" both give "/v1/models" for "models". A component that starts with a slash
    // would leave two.
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += component;
    if (curl_url_set(url.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto full = urlPart(url.get(), CURLUPART_URL);
    if (!full) return std::nullopt;
    return std::string(full.get());
}

bool isPermittedTransferUrl(const std::string& text) {
    const auto url = parseUrl(text);
    if (!url) return false;
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    if (!scheme || !host) return false;
    const std::string schemeText(scheme.get());
    return schemeText == "https" || (schemeText == "http" && isLoopbackHost(host.get()));
}

// Runs one transfer at a time, as m_multi has a single slot. Nothing resets m_aborted, so an
// aborted object refuses later runs too.
CURLcode AbortableTransfer::run(CURL* easy) {
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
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
    // CURLE_RECV_ERROR remains when a multi call failed and the loop broke off before curl
    // reported the transfer as done.
    CURLcode result = m_aborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
    int remaining = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &remaining)) {
        if (message->msg == CURLMSG_DONE && !m_aborted) result = message->data.result;
    }
    // The easy handle belongs to the caller and must leave the multi handle before that is cleaned
    // up on return.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

void AbortableTransfer::abort() {
    // The flag is set before the lock is taken. If run() has not yet published its handle, there
    // is nothing to wake, but its loop then sees the flag before the first step.
    m_aborted = true;
    // curl_multi_wakeup may be called from any thread while the transfer polls.
    std::lock_guard lock(m_multiMutex);
    if (m_multi != nullptr) curl_multi_wakeup(m_multi);
}

}  // namespace ravu
