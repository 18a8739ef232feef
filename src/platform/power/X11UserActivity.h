#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/X11Connection.h"
#include "platform/power/UserActivity.h"

namespace ravu::platform {

// Resets the X screen saver and, where the server has DPMS enabled, forces the monitors on.
// Holds its own display connection.
class X11UserActivity final : public UserActivity {
public:
    // The backend, or why the display cannot be used.
    static std::variant<std::unique_ptr<X11UserActivity>, std::string> open(const char* displayName = nullptr);

    void declareUserActivity() override;

private:
    X11UserActivity(X11Connection display, bool hasDpms);

    X11Connection m_display;
    bool m_hasDpms;
};

}  // namespace ravu::platform
