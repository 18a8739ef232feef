#include <cstdlib>

#include "testing/CoreApplicationTestMain.h"

// The system clock's timers and the X11 backend need a Qt event loop. GSettings picks its backend
// once per process: the memory backend keeps the trackpad tests away from the user's settings.
int main(int argc, char** argv) {
    setenv("GSETTINGS_BACKEND", "memory", 1);
    return ravu::testing::runWithCoreApplication(argc, argv);
}
