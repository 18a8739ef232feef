#include "testing/CoreApplicationTestMain.h"

// The portal's session answers through D-Bus signals, which need an event loop.
int main(int argc, char** argv) { return ravu::testing::runWithCoreApplication(argc, argv); }
