#include <gtest/gtest.h>

#include <cstdio>

#include "testing/PrivateXServer.h"

// The tests play the window manager, which only one client of a display can be: a display of
// their own keeps parallel tests out of the way.
int main(int argc, char** argv) {
    const ravu::testing::PrivateXServer server;
    if (!server.started()) {
        std::fprintf(stderr, "could not start a private Xvfb\n");
        return 1;
    }
    server.exportDisplay();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
