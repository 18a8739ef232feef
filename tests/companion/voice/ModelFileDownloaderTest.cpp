/*
 * Tests downloading a model file against real servers on loopback: what gets placed, what is
 * refused, and what remains after a failure or a stop. Download starts a transfer as soon as it is
 * built and records the reports; Fixture supplies the server, the serial queue the transfer runs
 * on, and a clock that the test moves by hand. Replies are pushed before the download that asks
 * for them, and are served in that order. Since reports reach the test through its event loop, a
 * test that expects silence first drains the queue and then the pending events.
 */
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/voice/models/ModelFileDownloader.h"
#include "core/support/AtomicFile.h"
#include "core/support/SerialQueue.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/TemporaryFolder.h"

namespace ravu {
namespace {

using testing::LoopbackHttpServer;
using testing::waitUntil;
using Behaviour = LoopbackHttpServer::Behaviour;
using Reply = LoopbackHttpServer::Reply;
using namespace std::chrono_literals;

// The first text is what a file must begin with, the second is how error messages name the format:
// "The downloaded file is not a GGUF model".
const ModelFileFormat kGguf{"GGUF", "GGUF model"};

// Gives the magic followed by letters that depend on their position, so lost or shifted bytes show
// up in a comparison. Counting goes on from the magic: size 6 gives "GGUFef". A size below 4 still
// gives the four magic bytes.
std::string ggufBody(std::size_t size) {
    std::string body = "GGUF";
    for (std::size_t i = body.size(); i < size; ++i) body += static_cast<char>('a' + i % 26);
    return body;
}

// One downloader against the test's server, recording what it reports.
struct Download {
    std::vector<ModelDownloadProgress> progress;
    // The outer optional is empty until the completion report comes; the inner one is empty when
    // the download succeeded.
    std::optional<std::optional<ModelDownloadError>> finished;
    // Declared last, because its callbacks write to the two members above: it is built after them
    // and destroyed before them.
    ModelFileDownloader downloader;

    // The callbacks hold this object's address, so it must stay where it was built and must not be
    // copied or moved.
    Download(ModelDownloadRequest request, SerialQueue& queue)
        : downloader(
              std::move(request), queue, [this](const ModelDownloadProgress& p) { progress.push_back(p); },
              [this](const std::optional<ModelDownloadError>& error) { finished = error; }) {
        downloader.start();
    }
    // Waits without moving the clock. If no completion comes, code -1 stands in for it, so the
    // caller's comparison fails as well.
    std::optional<ModelDownloadError> result() {
        EXPECT_TRUE(waitUntil([this] { return finished.has_value(); })) << "no completion";
        return finished.value_or(ModelDownloadError{-1, "no completion"});
    }
};

// Downloads measure silence by the test's clock, which stands still unless a test moves it: on a
// busy machine a server may well send nothing for a second without having stalled.
struct Fixture {
    testing::TemporaryFolder folder;
    LoopbackHttpServer server;
    SerialQueue queue{"test-download"};
    std::filesystem::path destination = folder / "model.gguf";
    // Shared with the clock function in each request, so the value lives as long as anything can
    // still read it. It is atomic because the transfer may read it off the test's thread while the
    // test moves it.
    std::shared_ptr<std::atomic<std::chrono::steady_clock::duration>> elapsed =
        std::make_shared<std::atomic<std::chrono::steady_clock::duration>>();

    ModelDownloadRequest request(std::int64_t fallbackBytes = 0, ModelFileFormat format = kGguf) {
        return {.sourceUrl = server.url("/models/model.gguf"),
                .destination = destination,
                .fallbackExpectedBytes = fallbackBytes,
                .format = std::move(format),
                .inactivityTimeout = 1s,
                .clock = [elapsed = elapsed] { return std::chrono::steady_clock::time_point(elapsed->load()); }};
    }
    bool partialFileExists() const { return std::filesystem::exists(partialDownloadPath(destination)); }

    // The result of a download whose server goes quiet: time passes until the transfer, which
    // looks at least once a second, finds no data for the inactivity limit.
    std::optional<ModelDownloadError> resultAsTimePasses(Download& download) {
        // One step is as long as the inactivity limit, so a single step without data is enough.
        // Only the test's thread writes the value, so loading and then storing it loses nothing.
        EXPECT_TRUE(waitUntil([&] {
            *elapsed = elapsed->load() + 1s;
            return download.finished.has_value();
        })) << "no completion";
        return download.finished.value_or(ModelDownloadError{-1, "no completion"});
    }
};

TEST(ModelDownloadProgressThrottle, PassesTheFirstReportEveryIntervalAndTheLastOne) {
    using Clock = ModelDownloadProgressThrottle::Clock;
    const Clock::time_point t0{10s};
    ModelDownloadProgressThrottle throttle(1000);
    struct Case {
        Clock::duration at;
        std::int64_t written;
        std::int64_t announced;
        std::optional<ModelDownloadProgress> expected;
    };
    // The interval is 150 ms, counted from the last report that passed. The one at 250 ms comes
    // only 100 ms after its predecessor and passes because it reaches the size. The fraction uses
    // the announced size if that is above 0, else the fallback: 40 of 1000 is 0.04.
    const Case cases[] = {
        {0ms, 10, -1, ModelDownloadProgress{0.01, 10, 1000}},       // first report, fallback size
        {100ms, 20, -1, std::nullopt},                              // too soon
        {149ms, 30, 0, std::nullopt},                               // a length of 0 counts as none
        {150ms, 40, 0, ModelDownloadProgress{0.04, 40, 1000}},      // one interval later
        {200ms, 500, 2000, std::nullopt},                           // too soon, whatever the size
        {250ms, 2000, 2000, ModelDownloadProgress{1, 2000, 2000}},  // reaches the announced size
        {251ms, 2000, 2000, ModelDownloadProgress{1, 2000, 2000}},  // and again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(throttle.report(t0 + c.at, c.written, c.announced), c.expected) << "at " << c.at.count();
    }
    ModelDownloadProgressThrottle noSize(0);
    // Without any size there is no fraction to report. Such a call does not use up the first
    // report either, so the next one passes at the very same time.
    EXPECT_EQ(noSize.report(t0, 10, -1), std::nullopt);
    EXPECT_EQ(noSize.report(t0, 10, 20), (ModelDownloadProgress{0.5, 10, 20}));
}

TEST(ModelFileDownloader, PlacesTheCheckedFileAndReportsProgressUpToTheWhole) {
    const auto body = ggufBody(3 << 20);
    // With an announced length the fallback is a wrong 7 bytes, which must not matter.
    for (const bool announced : {true, false}) {
        Fixture f;
        f.server.pushReply({.body = body, .announceLength = announced});
        // Without an announced size the fallback is the size the file must have.
        Download download(f.request(announced ? 7 : static_cast<std::int64_t>(body.size())), f.queue);
        EXPECT_EQ(download.result(), std::nullopt);
        EXPECT_EQ(readWholeFile(f.destination), body);
        EXPECT_FALSE(f.partialFileExists());
        EXPECT_EQ(f.server.waitForRequest(0).path, "/models/model.gguf");
        ASSERT_FALSE(download.progress.empty());
        const auto size = static_cast<std::int64_t>(body.size());
        EXPECT_EQ(download.progress.back(), (ModelDownloadProgress{1, size, size}));
        // The throttle passes the final count as often as it is given, but the downloader must
        // report no byte count twice.
        for (std::size_t i = 1; i < download.progress.size(); ++i) {
            EXPECT_LT(download.progress[i - 1].bytesWritten, download.progress[i].bytesWritten);
        }
    }
}

TEST(ModelFileDownloader, RefusesEveryUnusableAnswerAndKeepsNoFile) {
    const auto body = ggufBody(4096);
    struct Case {
        const char* name;
        Reply reply;
        std::int64_t fallbackBytes;
        ModelDownloadError expected;
    };
    // The code tells who refused: the HTTP status for an error answer, libcurl's own number for a
    // broken transfer (18 is CURLE_PARTIAL_FILE, 28 is CURLE_OPERATION_TIMEDOUT), and 0 for the
    // downloader's checks of a transfer that ended normally. "GG" comes with a fallback of 2, so
    // its size is right and only the format check can refuse it.
    const Case cases[] = {
        {"not found", {.status = 404, .body = "<html>missing</html>"}, 0, {404, "Download failed (HTTP 404)"}},
        {"empty error", {.status = 503}, 0, {503, "Download failed (HTTP 503)"}},
        {"short body",
         {.body = body, .contentLength = 5000},
         0,
         {18, "Download incomplete: received 4096 of 5000 bytes"}},
        {"wrong size",
         {.body = body, .announceLength = false},
         8000,
         {0, "Download incomplete: received 4096 of 8000 bytes"}},
        {"no magic", {.body = "<html>login</html>"}, 0, {0, "The downloaded file is not a GGUF model"}},
        {"shorter than magic", {.body = "GG"}, 2, {0, "The downloaded file is not a GGUF model"}},
        {"stalls",
         {.behaviour = Behaviour::stall, .body = body, .contentLength = 1 << 20},
         0,
         {28, "Download stalled: no data for 1 s"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.pushReply(c.reply);
        Download download(f.request(c.fallbackBytes), f.queue);
        // Only the stalling case may move the clock; in the others a slow reply would otherwise
        // turn into a stall.
        const bool stalls = c.reply.behaviour == Behaviour::stall;
        EXPECT_EQ(stalls ? f.resultAsTimePasses(download) : download.result(), c.expected) << c.name;
        EXPECT_FALSE(std::filesystem::exists(f.destination)) << c.name;
        EXPECT_FALSE(f.partialFileExists()) << c.name;
    }
}

TEST(ModelFileDownloader, FetchesOnlyOverHttpsOrFromLoopback) {
    Fixture f;
    // Plain http to loopback is accepted as the first address but not as the target of a redirect,
    // even on the same server.
    f.server.pushReply({.status = 302, .headers = {"Location: " + f.server.url("/elsewhere.gguf")}});
    Download redirected(f.request(), f.queue);
    EXPECT_EQ(redirected.result(),
              (ModelDownloadError{1, "Download refused: redirected to an address that is not https"}));
    EXPECT_EQ(f.server.requestCount(), 1u);  // the plain-http target was never asked

    // The ftp address shows that the exception for loopback covers http only, not other schemes.
    for (const char* url : {"http://example.com/model.gguf", "ftp://127.0.0.1/model.gguf", "not a url"}) {
        auto request = f.request();
        request.sourceUrl = url;
        Download refused(request, f.queue);
        EXPECT_EQ(refused.result(), (ModelDownloadError{1, "Download refused: the address is not https"})) << url;
    }
    EXPECT_FALSE(std::filesystem::exists(f.destination));
}

// A TLS server on loopback with a certificate nobody vouches for, from the openssl tool. It picks
// a free port itself and names it once it listens ("ACCEPT 127.0.0.1:<port>"), so no other
// program can take the port between a probe and its start.
class UntrustedTlsServer {
public:
    explicit UntrustedTlsServer(const std::filesystem::path& folder) {
        const auto key = (folder / "key.pem").string();
        const auto certificate = (folder / "certificate.pem").string();
        QProcess::execute(
            "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                        "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                        QString::fromStdString(key), "-out", QString::fromStdString(certificate)});
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start("openssl", {"s_server", "-www", "-accept", "127.0.0.1:0", "-cert",
                                   QString::fromStdString(certificate), "-key", QString::fromStdString(key)});
        EXPECT_TRUE(m_server.waitForStarted());
        EXPECT_TRUE(waitUntil([this] {
            while (m_server.canReadLine()) {
                const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
                if (line.startsWith("ACCEPT ")) m_port = line.section(':', -1).toUShort();
            }
            // Also stops waiting when the process has ended, for example on a bad option, so the
            // check below reports it at once.
            return m_port != 0 || m_server.state() == QProcess::NotRunning;
        }));
        EXPECT_NE(m_port, 0) << "openssl s_server did not listen";
    }
    ~UntrustedTlsServer() {
        // The server runs until it is killed. Waiting afterwards makes sure the process is gone
        // before its QProcess is destroyed.
        m_server.kill();
        m_server.waitForFinished();
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/model.gguf"; }

private:
    // Stays 0 until the server has named its port.
    unsigned short m_port = 0;
    QProcess m_server;
};

TEST(ModelFileDownloader, VerifiesTheServersCertificate) {
    Fixture f;
    UntrustedTlsServer server(f.folder.path());
    auto request = f.request();
    request.sourceUrl = server.url();
    Download download(request, f.queue);
    const auto error = download.result();
    ASSERT_TRUE(error.has_value());
    // This exact code separates a refused certificate from a connection that failed for some other
    // reason.
    EXPECT_EQ(error->code, CURLE_PEER_FAILED_VERIFICATION) << error->message;
    EXPECT_FALSE(std::filesystem::exists(f.destination));
    EXPECT_FALSE(f.partialFileExists());
}

// Connecting counts as silence too: a server that takes the connection and never answers the
// handshake is given up on by the request's clock, not a clock of libcurl's own.
TEST(ModelFileDownloader, GivesUpOnAServerThatNeverAnswersTheHandshake) {
    Fixture f;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the kernel picks a free one at bind(), and getsockname() then tells
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // the kernel completes the connection; nobody answers
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto request = f.request();
    request.sourceUrl = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/model.gguf";
    Download download(request, f.queue);
    EXPECT_EQ(f.resultAsTimePasses(download), (ModelDownloadError{28, "Download stalled: no data for 1 s"}));
    EXPECT_FALSE(f.partialFileExists());
    ::close(listener);
}

TEST(ModelFileDownloader, WithOtherMagicAcceptsOnlyThatFormat) {
    const ModelFileFormat whisper{"lmgg", "Whisper model"};
    Fixture f;
    f.server.pushReply({.body = "lmgg-weights"});
    // This body is a proper GGUF file, so it is refused only because the request asks for another
    // format.
    f.server.pushReply({.body = ggufBody(64)});
    Download good(f.request(0, whisper), f.queue);
    EXPECT_EQ(good.result(), std::nullopt);
    EXPECT_EQ(readWholeFile(f.destination), "lmgg-weights");
    Download bad(f.request(0, whisper), f.queue);
    EXPECT_EQ(bad.result(), (ModelDownloadError{0, "The downloaded file is not a Whisper model"}));
    EXPECT_EQ(readWholeFile(f.destination), "lmgg-weights");  // a failed download keeps the old file
}

TEST(ModelFileDownloader, StopAbortsTheTransferRemovesItsPartialFileAndReportsNothing) {
    Fixture f;
    const auto body = ggufBody(64 << 10);
    // Announces 1 GiB but sends 64 KiB, so the transfer is still open when it is stopped.
    f.server.pushReply({.behaviour = Behaviour::stall, .body = body, .contentLength = 1 << 30});
    f.server.pushReply({.body = body});
    auto first = std::make_unique<Download>(f.request(), f.queue);
    // Waits for the first report, so that data has arrived and there is a partial file to remove.
    ASSERT_TRUE(waitUntil([&] { return !first->progress.empty(); }));
    EXPECT_TRUE(f.partialFileExists());
    first->downloader.stop();
    // A second download of the same file at once: it writes only after the first one cleaned up.
    Download second(f.request(), f.queue);
    EXPECT_TRUE(f.server.waitForHangUp());
    EXPECT_EQ(second.result(), std::nullopt);
    EXPECT_EQ(readWholeFile(f.destination), body);
    EXPECT_FALSE(f.partialFileExists());
    // The queue runs its jobs in order, so when this empty one is done the earlier ones are too.
    // Handling events then delivers whatever they posted, and only after that does a missing
    // report prove anything.
    f.queue.runAndWait([] {});
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->finished.has_value());
    // The clock stands still and the size is never reached, so the throttle lets just the first
    // report through.
    EXPECT_EQ(first->progress.size(), 1u);
}

TEST(ModelFileDownloader, DestroyedWhileRunningLeavesNothingBehind) {
    Fixture f;
    f.server.pushReply({.behaviour = Behaviour::stall, .body = ggufBody(1024), .contentLength = 1 << 30});
    {
        Download download(f.request(), f.queue);
        ASSERT_TRUE(waitUntil([&] { return !download.progress.empty(); }));
    }
    // The partial file is removed on the queue, so its work must be finished before the folder is
    // checked.
    f.queue.runAndWait([] {});
    QCoreApplication::processEvents();  // reports posted before the end find no receiver
    EXPECT_FALSE(f.partialFileExists());
    EXPECT_FALSE(std::filesystem::exists(f.destination));
}

}  // namespace
}  // namespace ravu
