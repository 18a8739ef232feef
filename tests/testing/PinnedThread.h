#pragma once

// Runs a test's body on a thread of its own pinned to some of the CPUs this process may use, so
// the program's other threads keep their affinity.

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace ravu::testing {

inline int allowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}

// `body` runs on a thread whose affinity is the first `count` CPUs of this one's.
template <class Body>
void onThreadPinnedTo(int count, Body body) {
    std::thread pinned([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        ASSERT_EQ(taken, count) << "this process may use fewer CPUs";
        ASSERT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
        body();
    });
    pinned.join();
}

}  // namespace ravu::testing
