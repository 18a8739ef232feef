#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace ravu {

// Turns SIGINT and SIGTERM into a Qt signal on the main thread. The signals are blocked and read
// from a signalfd, so no handler runs in signal context.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    // Call first in main(), before any thread starts, so that every thread inherits the mask.
    static bool blockInProcess();

    // Needs the application object.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readPendingSignal();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace ravu
