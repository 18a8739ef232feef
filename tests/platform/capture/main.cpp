#include "testing/XcbTestMain.h"

// The desktop's own display list needs a QGuiApplication on a real X screen; the X11 capture
// tests draw on the same private server.
int main(int argc, char** argv) { return ravu::testing::runXcbTests(argc, argv); }
