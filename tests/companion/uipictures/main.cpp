#include <gtest/gtest.h>

#include <QGuiApplication>

// The picture check draws offscreen; with RAVU_PICTURES_ON_DISPLAY set it draws on the X display
// in $DISPLAY instead (the leak checker of the sanitizer build reports the xcb plugin's start-up,
// so the suite runs it offscreen).
int main(int argc, char** argv) {
    const bool onDisplay =
        qEnvironmentVariableIsSet("RAVU_PICTURES_ON_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", onDisplay ? "xcb" : "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
