/*
 * inhibit() puts an entry in a shared list and returns a token whose destructor takes that entry
 * out again, so held() reflects the tokens still alive. The count of inhibitions taken does not
 * fall when a token goes.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/power/SleepInhibitor.h"

namespace ravu::platform {

// Keeps the inhibitions held now, in the order they were taken, and counts every one taken.
class RecordingSleepInhibitor final : public SleepInhibitor {
public:
    struct Held {
        IdleInhibition what;
        std::string reason;
        bool operator==(const Held&) const = default;
    };

    std::unique_ptr<Inhibition> inhibit(IdleInhibition what, const std::string& reason) override {
        ++m_taken;
        auto entry = std::make_shared<Held>(Held{what, reason});
        m_held->push_back(entry);
        return std::make_unique<Token>(m_held, entry);
    }

    std::vector<Held> held() const {
        std::vector<Held> now;
        for (const auto& entry : *m_held) now.push_back(*entry);
        return now;
    }
    int taken() const { return m_taken; }

private:
    using Entries = std::vector<std::shared_ptr<Held>>;

    class Token final : public Inhibition {
    public:
        Token(std::shared_ptr<Entries> held, std::shared_ptr<Held> entry)
            : m_held(std::move(held)), m_entry(std::move(entry)) {}
        // Compares pointers, not contents: of two inhibitions with equal kind and reason, only
        // this token's entry goes.
        ~Token() override { std::erase(*m_held, m_entry); }

    private:
        std::shared_ptr<Entries> m_held;
        std::shared_ptr<Held> m_entry;
    };

    // Shared with the tokens, so one destroyed after the inhibitor still has a list to erase from.
    std::shared_ptr<Entries> m_held = std::make_shared<Entries>();
    int m_taken = 0;
};

}  // namespace ravu::platform
