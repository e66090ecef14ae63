#include "runtime/ExitRoutines.h"

#include <gtest/gtest.h>

#include <string>

using namespace runtime;

namespace {

TEST(ExitRoutines, RunInRegistrationOrderEachOnce)
{
    std::string log;
    RegisterExitRoutine([&] { log += "a"; });
    RegisterExitRoutine({}); // an empty routine is ignored
    RegisterExitRoutine([&] {
        log += "b";
        RegisterExitRoutine([&] { log += "c"; }); // registered while running: still run, last
    });
    RunExitRoutines();
    EXPECT_EQ(log, "abc");
    RunExitRoutines();
    EXPECT_EQ(log, "abc");
    RegisterExitRoutine([&] { log += "d"; });
    RunExitRoutines();
    EXPECT_EQ(log, "abcd");
}

} // namespace
