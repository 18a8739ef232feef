#include <dlfcn.h>

#include <string>

#include "testing/XcbTestMain.h"

namespace {

// Qt Quick draws through Mesa's software GL driver on Xvfb, and Mesa unloads that driver when the
// display closes, before the leak check runs: what the driver still holds then is reported as
// leaked from a module without a name, which no suppression can match. Kept loaded, the driver's
// own memory stays reachable and nothing is reported. It sits in the "dri" folder beside the C
// library.
void keepSoftwareGlDriverLoaded() {
    Dl_info libc{};
    if (dladdr(reinterpret_cast<void*>(&::getpid), &libc) == 0 || !libc.dli_fname) return;
    std::string folder = libc.dli_fname;
    folder.erase(folder.rfind('/'));
    if (folder.rfind("/usr", 0) != 0) folder = "/usr" + folder;
    dlopen((folder + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace

// The pictures are drawn on a real X display: a private Xvfb of this test program.
int main(int argc, char** argv) {
    keepSoftwareGlDriverLoaded();
    return ravu::testing::runXcbTests(argc, argv);
}
