#include <gtest/gtest.h>

#include <cstdlib>

// GSettings picks its backend once per process: the memory backend keeps the tests away from
// the user's own settings.
int main(int argc, char** argv) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
