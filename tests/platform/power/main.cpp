#include "testing/CoreApplicationTestMain.h"

int main(int argc, char** argv) { return ravu::testing::runWithCoreApplication(argc, argv); }
