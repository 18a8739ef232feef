#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>

#include "core/protocol/RavuSecurity.h"
#include "core/support/Bytes.h"

namespace ravu {

// A transport failure: a POSIX error number in the generic category (EPIPE for a closed
// channel, ECANCELED for a send cut off by cancel()).
using TransportError = std::error_code;

inline TransportError posixTransportError(int errorNumber) { return {errorNumber, std::generic_category()}; }

// One largest frame body with its length header: what a channel reads ahead of its receiver.
inline constexpr std::size_t kLargestFrameWithHeader =
    static_cast<std::size_t>(RavuConstants::maxFrameBytes) + RavuFrameCodec::kHeaderLength;

// One byte stream to a client: a TCP connection or a USB tunnel. Instances are shared by identity
// (std::shared_ptr); the session code never learns which kind it holds beyond isUSB/usbDeviceID.
//
// Every completion is called exactly once, later, on the transport's own thread and never inside
// the call that issued it. The one exception is a USB receive replaced by a newer receive: its
// completion is dropped without being called. Callers keep at most one receive outstanding.
class RavuTransportChannel {
public:
    using SendCompletion = std::function<void(std::optional<TransportError>)>;
    // Receives exactly the bytes asked for, or nothing when the stream ended or failed first.
    using ReceiveCompletion = std::function<void(std::optional<Bytes>)>;

    virtual ~RavuTransportChannel() = default;

    virtual bool isUSB() const = 0;
    virtual std::optional<std::int64_t> usbDeviceID() const = 0;
    // Sends run one after another in the order issued; an empty completion means fire-and-forget.
    virtual void send(Bytes data, SendCompletion completion = {}) = 0;
    virtual void receiveExact(std::size_t count, ReceiveCompletion completion) = 0;
    // True once the peer has sent anything: bytes already taken, buffered, or still waiting in
    // the system to be read. Callable on the owner's thread at any time.
    virtual bool hasReceivedBytes() const = 0;
    // Closes the stream; safe to call more than once.
    virtual void cancel() = 0;
};

}  // namespace ravu
