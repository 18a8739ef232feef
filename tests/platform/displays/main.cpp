#include <gtest/gtest.h>

#include <QGuiApplication>

// Screens exist only inside a QGuiApplication; the test preset makes it offscreen.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
