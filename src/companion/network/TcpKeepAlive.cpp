/*
 * Turns on keep-alive probing for a TCP socket and tunes its timing, one integer socket option at
 * a time.
 */
#include "companion/network/TcpKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace ravu {
namespace {

bool setOption(int socketDescriptor, int level, int name, int value) {
    return ::setsockopt(socketDescriptor, level, name, &value, sizeof value) == 0;
}

}  // namespace

bool applyTcpKeepAlive(int socketDescriptor, const TcpKeepAlive& keepAlive) {
    // The && chain stops at the first refusal, so errno stays that option's, and options set
    // earlier remain in force. Units differ: idle and interval go in as seconds, the user timeout
    // as milliseconds (10, 5 and 20000 by default).
    return setOption(socketDescriptor, SOL_SOCKET, SO_KEEPALIVE, 1) &&
           setOption(socketDescriptor, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(keepAlive.idle.count())) &&
           setOption(socketDescriptor, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(keepAlive.interval.count())) &&
           setOption(socketDescriptor, IPPROTO_TCP, TCP_KEEPCNT, keepAlive.probes) &&
           setOption(socketDescriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(keepAlive.userTimeout.count()));
}

}  // namespace ravu
