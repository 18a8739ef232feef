#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace ravu {

// The one error type of the protocol layer. It carries only a code: a peer's bytes, keys and
// decrypted text never end up in it, so it is safe to log or record.
class RavuProtocolError : public std::exception {
public:
    // The numeric code of each case is its position.
    enum class Code : std::uint8_t {
        invalidDatagramTag = 0,
        malformedDatagram = 1,
        invalidFrameLength = 2,
        authenticationFailed = 3,
        invalidPairingURI = 4,
    };

    explicit RavuProtocolError(Code code);

    Code code() const noexcept { return m_code; }
    int errorCode() const noexcept { return static_cast<int>(m_code); }

    // The generic description of an error of this type and code, e.g.
    // "The operation couldn't be completed. (ravu.RavuProtocolError error 3.)".
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const RavuProtocolError& a, const RavuProtocolError& b) noexcept {
        return a.m_code == b.m_code;
    }

private:
    Code m_code;
    std::string m_description;
};

}  // namespace ravu

template <>
struct std::hash<ravu::RavuProtocolError> {
    std::size_t operator()(const ravu::RavuProtocolError& error) const noexcept {
        return std::hash<int>{}(error.errorCode());
    }
};
