#pragma once

// The main() of a test folder whose tests need a real X screen and clipboard rather than the
// offscreen platform the other tests use: a private Xvfb, so that parallel tests cannot change
// the clipboard under them. Include it from that folder's main.cpp only.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "testing/PrivateXServer.h"

// The suppressions apply to Qt's xcb start-up; the runner's own ASAN_OPTIONS still hold.
extern "C" const char* __asan_default_options() { return "suppressions=" RAVU_TEST_FIXTURES "/../asan.supp"; }

namespace ravu::testing {

inline int runXcbTests(int argc, char** argv) {
    return runOnPrivateDisplay([&] {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        QGuiApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
}

}  // namespace ravu::testing
