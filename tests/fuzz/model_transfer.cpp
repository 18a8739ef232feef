// Whatever a model hub, a proxy or someone in between answers to a model download, byte for byte,
// from a server on loopback: the transfer ends, no ".part" file is left, and a file it keeps
// starts with the model format's magic.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "FuzzTarget.h"
#include "companion/voice/models/ModelFileTransfer.h"

namespace ravu::fuzz {
namespace {

constexpr std::string_view kMagic = "GGUF";

// Answers every connection with the current response, after reading the request's head.
class LoopbackServer {
public:
    // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
    // back. The thread starts last, when the socket is listening and m_port is set; m_port does
    // not change afterwards, so port() needs no lock.
    LoopbackServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();  // lives as long as the fuzzing process
    }
    std::uint16_t port() const { return m_port; }
    // Takes effect for connections whose request has not been read yet, so it has to be called
    // before the transfer starts.
    void answerWith(std::string response) {
        const std::lock_guard lock(m_mutex);
        m_response = std::move(response);
    }

private:
    // Serves one connection at a time; a new one waits in the listen queue until the current one
    // is closed.
    void serve() {
        for (;;) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // A client that connects and sends nothing makes recv fail after one second, which
            // frees the loop for the next connection.
            const timeval patience{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            std::string request;
            char chunk[4096];
            // Stops at the blank line that ends the head. The size limit bounds the memory used
            // for a head that never ends.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
                if (got <= 0) break;
                request.append(chunk, static_cast<std::size_t>(got));
            }
            std::string response;
            {
                // Copies the response under the lock and sends it without, so a slow client cannot
                // hold up answerWith.
                const std::lock_guard lock(m_mutex);
                response = m_response;
            }
            for (std::size_t sent = 0; sent < response.size();) {
                // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
                // the client has already closed into an error; without it SIGPIPE would end the
                // fuzzing process.
                const ssize_t wrote = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                sent += static_cast<std::size_t>(wrote);
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    // Guards m_response, which the fuzzing thread writes and the server thread reads.
    std::mutex m_mutex;
    std::string m_response;
};

LoopbackServer& server() {
    static LoopbackServer* const running = new LoopbackServer;  // never destroyed: its thread runs on
    return *running;
}

const std::filesystem::path& destination() {
    static const std::filesystem::path made = scratchFolder("transfer") / "model.gguf";
    return made;
}

}  // namespace

// Besides plain and chunked bodies, these cover a body cut short (4 of 100 bytes), an error
// status, a redirect to another port, and a body without the magic whose end is marked only by the
// closing connection.
std::vector<std::string> fuzzSeeds() {
    return {"HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nGGUF\x03\x00\x00\x00",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nGGUF\r\n0\r\n\r\n",
            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nGGUF",
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
            "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n",
            "HTTP/1.1 200 OK\r\n\r\n<html>"};
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu;
    using namespace ravu::fuzz;
    server().answerWith(std::string(textOf(data, size)));
    // The path is the same for every input, so a file kept from an earlier one would make the
    // checks below judge the wrong transfer.
    std::filesystem::remove(destination());
    ModelDownloadRequest request;
    request.sourceUrl = "http://127.0.0.1:" + std::to_string(server().port()) + "/model.gguf";
    request.destination = destination();
    request.fallbackExpectedBytes = 8;
    request.format = {std::string(kMagic), "GGUF model"};
    // Limits how long a response that stalls can hold up a single input.
    request.inactivityTimeout = std::chrono::milliseconds(2000);
    const ModelDownloadOutcome outcome = ModelFileTransfer(request, [](const ModelDownloadProgress&) {}).run();

    require(!std::filesystem::exists(partialDownloadPath(destination())), "no .part file is left");
    const bool kept = std::filesystem::exists(destination());
    // Checks both directions: a failed or cancelled transfer leaves no file, and a successful one
    // must leave its file.
    require(kept == (!outcome.cancelled && !outcome.error), "a file is kept exactly when the transfer succeeded");
    if (kept) {
        // Filled with NUL bytes first, so a file shorter than the magic leaves some of them in
        // place and fails the comparison.
        std::string head(kMagic.size(), '\0');
        std::ifstream(destination(), std::ios::binary).read(head.data(), std::streamsize(head.size()));
        require(head == kMagic, "a kept file starts with the magic");
    }
    return 0;
}
