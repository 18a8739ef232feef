#pragma once

#include <sys/types.h>

#include <string>

// An Xvfb of the test's own, so that tests running side by side never share a pointer, a focus
// or a keymap. The server picks a free display number itself and reports it when it is ready.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when the server did not start (error() says why).
    const std::string& displayName() const { return m_displayName; }
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_displayName;
    std::string m_error;
};
