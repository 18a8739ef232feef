/*
 * Adds one to a running total per declaration, which a test reads back; nothing resets it.
 */
#pragma once

#include "platform/power/UserActivity.h"

namespace ravu::platform {

// Counts declarations for tests.
class RecordingUserActivity final : public UserActivity {
public:
    void declareUserActivity() override { ++m_declarations; }
    int declarations() const { return m_declarations; }

private:
    int m_declarations = 0;
};

}  // namespace ravu::platform
