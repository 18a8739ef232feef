#pragma once

#include <chrono>

namespace ravu {

// How soon a TCP peer that vanished without a word (a phone off the network sends no FIN or RST)
// is found gone: probes after `idle` of silence, then every `interval`, and the connection fails
// once nothing the peer owes has come for `userTimeout`, whether a probe or sent data waits.
struct TcpKeepAlive {
    std::chrono::seconds idle{10};
    std::chrono::seconds interval{5};
    int probes = 3;
    std::chrono::milliseconds userTimeout{20000};
};

// Sets them on a connected TCP socket; false, with errno, when the system refuses one.
bool applyTcpKeepAlive(int socketDescriptor, const TcpKeepAlive& keepAlive);

}  // namespace ravu
