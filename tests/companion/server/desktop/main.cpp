#include "testing/XcbTestMain.h"

int main(int argc, char** argv) { return ravu::testing::runXcbTests(argc, argv); }
