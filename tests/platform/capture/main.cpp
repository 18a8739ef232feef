#include "testing/XcbTestMain.h"

// The desktop's own display list needs a QGuiApplication on a real X screen.
int main(int argc, char** argv) { return ravu::testing::runXcbTests(argc, argv); }
