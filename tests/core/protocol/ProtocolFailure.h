#pragma once

#include <gtest/gtest.h>

#include "core/protocol/RavuProtocolError.h"

namespace ravu::testing {

// The code of the RavuProtocolError that `operation` throws; a test failure when it throws none.
template <class F>
RavuProtocolError::Code protocolFailure(F&& operation) {
    try {
        operation();
    } catch (const RavuProtocolError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no RavuProtocolError";
    return RavuProtocolError::Code::invalidPairingURI;
}

}  // namespace ravu::testing
