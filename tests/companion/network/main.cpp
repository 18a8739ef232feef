#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Sockets released with deleteLater() are deleted here rather than leaked at exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
