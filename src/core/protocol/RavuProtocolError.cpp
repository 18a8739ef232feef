/*
 * Builds the whole description once in the constructor, so that what() can hand it out without
 * allocating.
 */
#include "core/protocol/RavuProtocolError.h"

namespace ravu {

RavuProtocolError::RavuProtocolError(Code code)
    : m_code(code),
      m_description("The operation couldn't be completed. (ravu.RavuProtocolError error " +
                    std::to_string(static_cast<int>(code)) + ".)") {}

}  // namespace ravu
