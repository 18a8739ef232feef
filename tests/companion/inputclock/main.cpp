#include <gtest/gtest.h>

#include <QCoreApplication>

// The system clock's timers are Qt timers, which need an application and its loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
