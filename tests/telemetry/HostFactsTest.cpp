#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "core/support/AtomicFile.h"
#include "telemetry/HostFacts.h"
#include "testing/TemporaryFolder.h"

namespace ravu::testing {
namespace {

utsname systemName() {
    utsname name{};
    ::uname(&name);
    return name;
}

TEST(HostFacts, DeviceModelIsTheDmiProductNameElseTheMachineType) {
    TemporaryFolder folder;
    ASSERT_FALSE(writeFileAtomically(folder / "product_name", "  ThinkPad X1 Carbon Gen 11\n"));
    ASSERT_FALSE(writeFileAtomically(folder / "blank", " \n"));
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "product_name"), "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "blank"), systemName().machine);
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "missing"), systemName().machine);
}

TEST(HostFacts, OsVersionIsTheOsReleaseVersionElseTheKernelRelease) {
    TemporaryFolder folder;
    const std::pair<std::string, std::string> cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "12"},
        {"VERSION_ID=24.04\n", "24.04"},
        {"VERSION_ID='39'\n", "39"},
        {"VERSION_ID=\"1\\\"2\"\n", "1\"2"},
        {"NAME=Arch\nID=arch\n", systemName().release},
        {"VERSION_ID=\"\"\n", systemName().release},
    };
    for (const auto& [contents, version] : cases) {
        ASSERT_FALSE(writeFileAtomically(folder / "os-release", contents));
        EXPECT_EQ(HostFacts::osVersionFrom(folder / "os-release", folder / "unused"), version) << contents;
    }
    // The second file is read only when the first is missing.
    ASSERT_FALSE(writeFileAtomically(folder / "lib-os-release", "VERSION_ID=7\n"));
    EXPECT_EQ(HostFacts::osVersionFrom(folder / "missing", folder / "lib-os-release"), "7");
}

}  // namespace
}  // namespace ravu::testing
