#include <gtest/gtest.h>

#include <QCoreApplication>

#include "testing/PrivateXServer.h"

// The tests play the window manager, which only one client of a display can be: a display of
// their own keeps parallel tests out of the way.
int main(int argc, char** argv) {
    return ravu::testing::runOnPrivateDisplay([&] {
        const QCoreApplication application(argc, argv);  // for the probe's watch
        testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
}
