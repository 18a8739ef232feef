/*
 * Delivers blocked termination signals through a file descriptor that the event loop watches.
 * Blocking comes first: an unblocked signal would take its default action and end the process
 * instead of waiting in the descriptor.
 */
#include "app/TerminationSignals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

#include "platform/Logging.h"

namespace ravu {

namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

bool TerminationSignals::blockInProcess() {
    const sigset_t set = terminationSet();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    const sigset_t set = terminationSet();
    m_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0) {
        qCWarning(lcApp) << "signalfd failed; termination signals stay blocked";
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPendingSignal);
}

TerminationSignals::~TerminationSignals() {
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
}

void TerminationSignals::readPendingSignal() {
    signalfd_siginfo info{};
    // Drains what is pending, since SIGINT and SIGTERM may both wait; the non-blocking read then
    // fails and ends the loop.
    while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        Q_EMIT terminationRequested(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace ravu
