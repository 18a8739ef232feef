/*
 * Pins the numeric codes, the text and the value semantics of RavuProtocolError, so reordering the
 * Code enumerators or changing the wording fails here.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/protocol/RavuProtocolError.h"

namespace ravu {
namespace {

using Code = RavuProtocolError::Code;

TEST(RavuProtocolError, CodesArePositionsAndDescriptionsAreGeneric) {
    const RavuProtocolError error(Code::authenticationFailed);
    EXPECT_EQ(error.errorCode(), 3);
    EXPECT_EQ(RavuProtocolError(Code::invalidDatagramTag).errorCode(), 0);
    EXPECT_EQ(RavuProtocolError(Code::invalidPairingURI).errorCode(), 4);
    // The number in the text is the same position that errorCode() returns, 3 for
    // authenticationFailed.
    EXPECT_STREQ(error.what(), "The operation couldn't be completed. (ravu.RavuProtocolError error 3.)");
    EXPECT_EQ(error, RavuProtocolError(Code::authenticationFailed));
    EXPECT_NE(error, RavuProtocolError(Code::invalidFrameLength));
    const std::unordered_set<RavuProtocolError> seen = {error, RavuProtocolError(Code::authenticationFailed),
                                                        RavuProtocolError(Code::malformedDatagram)};
    // Three errors go in and two remain, because equal codes must hash and compare alike.
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace ravu
