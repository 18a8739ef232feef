#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// The clipboard tests need the real X screen (the test runner provides one under Xvfb), not the
// offscreen platform the other tests use.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
