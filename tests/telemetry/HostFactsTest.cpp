#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <regex>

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
    ASSERT_FALSE(writeFileAtomically(folder / "latin1",
                                     "Stra\xdf"
                                     "e 5\n"));
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "product_name"), "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "blank"), systemName().machine);
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "latin1"),
              "Stra\uFFFD"
              "e 5")
        << "repaired to UTF-8";
    EXPECT_EQ(HostFacts::deviceModelFrom(folder / "missing"), systemName().machine);
}

// Always major.minor.patch: the os-release version, with Debian's point release where
// /etc/debian_version names one of the same major version, else the kernel's version.
TEST(HostFacts, OsVersionIsMajorMinorPatchFromTheReleaseFilesElseTheKernel) {
    TemporaryFolder folder;
    const std::string kernel = HostFacts::osVersionFrom(folder / "missing", folder / "missing", folder / "missing");
    ASSERT_TRUE(std::regex_match(kernel, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << kernel;
    EXPECT_TRUE(std::string(systemName().release).starts_with(kernel.substr(0, kernel.rfind('.')))) << kernel;

    struct Case {
        std::string osRelease;
        std::optional<std::string> debianVersion;
        std::string version;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", std::nullopt, "12.0.0"},
        {"VERSION_ID=\"12\"\n", "12.11\n", "12.11.0"},
        {"VERSION_ID=\"12\"\n", "12.4.1\n", "12.4.1"},
        {"VERSION_ID=\"12\"\n", "trixie/sid\n", "12.0.0"},
        {"VERSION_ID=\"12\"\n", "11.9\n", "12.0.0"},  // not this system's major version
        {"VERSION_ID=24.04\n", "trixie/sid\n", "24.4.0"},
        {"VERSION_ID='39'\n", std::nullopt, "39.0.0"},
        {"VERSION_ID=3.19.1.2\n", std::nullopt, "3.19.1"},
        {"VERSION_ID=\"7\\\"2\"\n", std::nullopt, "7.0.0"},
        {"NAME=Arch\nID=arch\n", std::nullopt, kernel},
        {"VERSION_ID=\"\"\n", std::nullopt, kernel},
        {"VERSION_ID=rolling\n", "13.1\n", kernel},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.osRelease);
        ASSERT_FALSE(writeFileAtomically(folder / "os-release", testCase.osRelease));
        std::filesystem::remove(folder / "debian_version");
        if (testCase.debianVersion) {
            ASSERT_FALSE(writeFileAtomically(folder / "debian_version", *testCase.debianVersion));
        }
        EXPECT_EQ(HostFacts::osVersionFrom(folder / "os-release", folder / "unused", folder / "debian_version"),
                  testCase.version);
    }
    // The second file is read only when the first is missing.
    ASSERT_FALSE(writeFileAtomically(folder / "lib-os-release", "VERSION_ID=7\n"));
    EXPECT_EQ(HostFacts::osVersionFrom(folder / "missing", folder / "lib-os-release", folder / "missing"), "7.0.0");
}

}  // namespace
}  // namespace ravu::testing
