/*
 * Installs a process-wide Qt message handler that stores matching texts in a mutex-guarded list,
 * read back as copies. The handler is a plain function and finds its capture through one static
 * pointer, so only one capture may exist at a time.
 */
#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace ravu::test {

// Records the messages of one logging category while it exists (from any thread).
class LogCapture {
public:
    explicit LogCapture(std::string category) : m_category(std::move(category)) {
        // Set before the handler goes in, so that the first message already finds its capture.
        active() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    bool contains(const std::string& message) const {
        // Searches a copy, after the lock is released; the whole text must match.
        const auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }

private:
    static LogCapture*& active() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        LogCapture* capture = active();
        // Other categories are dropped here, not forwarded to m_previous. The null test must
        // precede the comparison, which reads the category as a C string.
        if (capture == nullptr || context.category == nullptr || capture->m_category != context.category) return;
        std::lock_guard lock(capture->m_mutex);
        capture->m_messages.push_back(message.toStdString());
    }

    std::string m_category;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

}  // namespace ravu::test
