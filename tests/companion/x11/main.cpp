#include <gtest/gtest.h>

#include <QCoreApplication>

// The X11 backends arm Qt timers (the keymap restore), so the tests run inside an application.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
