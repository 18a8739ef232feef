/*
 * Runs a table of URLs through isPermittedTransferUrl(), covering https, plain http to loopback
 * and other hosts, other schemes and unparsable text.
 */
#include <gtest/gtest.h>

#include <utility>

#include "transfer/CurlTransfer.h"

namespace ravu {
namespace {

TEST(PermittedTransferUrl, PlainHttpOnlyToLoopback) {
    // The host 127.0.0.1.example.com merely begins like a loopback address, so matching by prefix
    // would fail that row.
    const std::pair<const char*, bool> cases[] = {
        {"https://analytics.example.com/batch/", true},
        {"http://127.0.0.1:8000/batch/", true},
        {"http://127.8.9.10/batch/", true},
        {"http://localhost:8000/batch/", true},
        {"http://[::1]:8000/batch/", true},
        {"http://analytics.example.com/batch/", false},
        {"http://127.0.0.1.example.com/batch/", false},
        {"http://10.0.0.1/batch/", false},
        {"ftp://127.0.0.1/batch/", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const auto& [url, permitted] : cases) EXPECT_EQ(isPermittedTransferUrl(url), permitted) << url;
}

}  // namespace
}  // namespace ravu
