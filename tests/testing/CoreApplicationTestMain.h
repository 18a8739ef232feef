#pragma once

// The main() of a test folder whose tests need a Qt event loop (timers, sockets, queued calls).
// Include it from that folder's main.cpp only.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

namespace ravu::testing {

inline int runWithCoreApplication(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Objects released with deleteLater() are deleted here rather than leaked at exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

}  // namespace ravu::testing
