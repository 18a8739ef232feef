#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ravu::platform {

// A failure of a host facility: the backend's own code (0 when it has none) and a text for people.
struct PlatformError {
    int code = 0;
    std::string description;
};

// The value of a host call, or why there is none.
template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(PlatformError error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    const PlatformError& error() const { return std::get<PlatformError>(m_value); }

private:
    std::variant<T, PlatformError> m_value;
};

}  // namespace ravu::platform
