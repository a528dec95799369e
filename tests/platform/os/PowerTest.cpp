#include "platform/os/power.h"

#include <gtest/gtest.h>

namespace
{

bool s_hookAnswer = true;

bool exitHook(os::ExitKind) { return s_hookAnswer; }

using ExitCall = void (*)();

// Every way out runs the hook; a hook that could not finish its work (a
// recording, say) turns the orderly exit's 0 into a failure.
TEST(OsPowerDeathTest, EveryWayOutRunsTheExitHookAndReportsItsFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ExitCall ways[] = {[] { os::shutdownSystem(); }, [] { os::restart(); }, [] { os::returnToMenu(); },
                             [] { os::returnToDataManagement(); },
                             [] {
                                 os::setPowerCallback(nullptr);
                                 os::pressPowerButton();
                             },
                             [] {
                                 os::setResetCallback(nullptr);
                                 os::pressResetButton();
                             }};
    for (ExitCall way : ways)
    {
        for (const bool hookSucceeds : {true, false})
        {
            EXPECT_EXIT(
                {
                    s_hookAnswer = hookSucceeds;
                    os::setExitHook(&exitHook);
                    way();
                },
                testing::ExitedWithCode(hookSucceeds ? 0 : os::EXIT_HOOK_FAILED), "");
        }
    }
}

} // namespace
