#pragma once

#include "platform/session/LoginItem.h"

namespace ravu::platform {

// A login item whose answers the test sets, and which counts what it was asked to do.
class RecordingLoginItem final : public LoginItem {
public:
    LoginItemStatus status() const override { return m_status; }
    std::optional<LoginItemError> registerItem() override {
        ++m_registerCalls;
        if (m_registerError) return m_registerError;
        m_status = LoginItemStatus::enabled;
        return std::nullopt;
    }
    std::optional<LoginItemError> unregisterItem() override {
        ++m_unregisterCalls;
        m_status = LoginItemStatus::notRegistered;
        return std::nullopt;
    }

    void watch(std::function<void()> changed) override { m_changed = std::move(changed); }

    // A change made by someone else, which the watcher hears of.
    void setStatus(LoginItemStatus status) {
        m_status = status;
        if (m_changed) m_changed();
    }
    // A failing registration leaves the status as it was.
    void failRegistrationWith(std::optional<LoginItemError> error) { m_registerError = error; }
    int registerCalls() const { return m_registerCalls; }
    int unregisterCalls() const { return m_unregisterCalls; }

private:
    LoginItemStatus m_status = LoginItemStatus::notRegistered;
    std::optional<LoginItemError> m_registerError;
    int m_registerCalls = 0;
    int m_unregisterCalls = 0;
    std::function<void()> m_changed;
};

}  // namespace ravu::platform
