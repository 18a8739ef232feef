/*
 * Checks two limits on how many processors may be used: the thread's affinity mask and the CPU
 * quota of its cgroup. The quota is looked up in a cgroup tree built in a temporary folder, so the
 * result depends on the files written there and not on the machine. The self-cgroup file names the
 * group, and the limits along the path to it decide the number.
 */
#include <gtest/gtest.h>

#include "core/support/AtomicFile.h"
#include "platform/processors/UsableProcessors.h"
#include "testing/PinnedThread.h"
#include "testing/TemporaryFolder.h"

namespace ravu::platform {
namespace {

using ravu::testing::allowedProcessors;
using ravu::testing::onThreadPinnedTo;

TEST(UsableProcessors, FollowTheAffinityMask) {
    // With only 2 CPUs allowed, a count that ignored the mask would still give 2 and pass.
    if (allowedProcessors() < 3) GTEST_SKIP() << "needs more than 2 CPUs";
    onThreadPinnedTo(2, [] { EXPECT_EQ(usableProcessorCount(), 2); });
    onThreadPinnedTo(1, [] { EXPECT_EQ(usableProcessorCount(), 1); });
}

TEST(UsableProcessors, TheCgroupQuotaIsTheSmallestOnThePathRoundedUp) {
    struct Case {
        const char* name;
        const char* selfCgroup;
        const char* rootMax;
        const char* sliceMax;
        const char* leafMax;
        std::optional<int> quota;
    };
    // A limit is quota over period: 150000/100000 is 1.5 and rounds up to 2, while a parent at 1
    // beats a leaf at 4.
    const Case cases[] = {
        {"no limit anywhere", "0::/slice/leaf\n", "max 100000", "max 100000", "max 100000", std::nullopt},
        {"one and a half CPUs on the leaf", "0::/slice/leaf\n", "", "max 100000", "150000 100000", 2},
        {"a tighter parent", "0::/slice/leaf\n", "", "100000 100000", "400000 100000", 1},
        {"cgroup v1 only", "4:cpu,cpuacct:/slice/leaf\n", "", "", "100000 100000", std::nullopt},
        {"after v1 lines", "4:cpu:/x\n0::/slice/leaf\n", "", "", "250000 100000", 3},
        {"the root cgroup", "0::/\n", "300000 100000", "", "", 3},
        {"nonsense", "0::/slice/leaf\n", "", "", "lots 0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ravu::testing::TemporaryFolder folder;
        const auto root = folder / "cgroup";
        std::filesystem::create_directories(root / "slice" / "leaf");
        const auto place = [](const std::filesystem::path& file, const char* text) {
            // Empty text leaves the file out, so those cases cover a missing cpu.max.
            if (*text != '\0') {
                ASSERT_FALSE(writeFileAtomically(file, text));
            }
        };
        place(folder / "self-cgroup", c.selfCgroup);
        place(root / "cpu.max", c.rootMax);
        place(root / "slice" / "cpu.max", c.sliceMax);
        place(root / "slice" / "leaf" / "cpu.max", c.leafMax);
        EXPECT_EQ(cgroupProcessorQuota(folder / "self-cgroup", root), c.quota);
    }
}

}  // namespace
}  // namespace ravu::platform
