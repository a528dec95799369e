/*
 * Checks the state chains that a floor screen builds for itself, how they run, and when the screen
 * accepts input. A small subclass replaces some of the screen's hooks with counters, and a helper
 * turns a chain into one line of text. The chains exist once setupStateChains() has run, so the
 * tests call it before they look one up by name. From there they either compare the chain's text
 * or drive it by hand with start, process and stop, reading the counters and the current state
 * after each phase.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;

// A floor screen that counts its hooks; its prepare hook runs while told to.
class CountingScreen : public QK_GS_GVX_SingleGSS
{
public:
    using QK_GS_GVX_SingleGSS::QK_GS_GVX_SingleGSS;
    EGSState_ReturnValue gss_prepare() override
    {
        ++prepares;
        // Running keeps the chain on this state, so the hook is called again at the next
        // process(); Success lets the chain move on.
        return holdPrepare ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
    }
    EGSState_ReturnValue gss_processInit() override
    {
        ++processInits;
        return EGSState_ReturnSuccess;
    }
    EGSState_ReturnValue gss_processTerminate() override
    {
        ++processTerminates;
        return EGSState_ReturnSuccess;
    }
    EGSState_ReturnValue gss_cancel() override
    {
        ++cancels;
        return EGSState_ReturnSuccess;
    }
    // Writes the status directly, so a test can reach any status without running the chains that
    // lead to it.
    void setStatus(EGSStatus status) { m_status = status; }
    int prepares = 0, processInits = 0, processTerminates = 0, cancels = 0;
    bool holdPrepare = false;
};

// Joins the state names with single spaces, so one string comparison catches a missing, extra or
// misplaced state. A missing chain gives "(none)" while an empty one gives an empty text, which
// keeps the two apart in a failure.
std::string chainText(const QK_GameScreen& screen, const char* name)
{
    std::string out;
    const QK_GSStateChain* chain = screen.getStatesChain(String8(name));
    if (!chain)
        return "(none)";
    for (u32 i = 0; i < chain->size(); ++i)
        out += (i ? " " : "") + std::string((*chain)[i]->getName().cStr());
    return out;
}

} // namespace

// The chains in their order, with and without delayed scene loading: the
// load goes to Init (switching the screen to InitReady) or to Prepare after
// the hook, and only a delayed screen unloads its scene when unprepared.
TEST(GvxScreenBase, ChainsWithAndWithoutDelayedLoading)
{
    struct Case
    {
        int delayed;
        const char* init;
        const char* prepare;
        const char* unprepare;
    };
    const Case cases[] = {
        {0, "QK_GSS_LoadScenes", "QK_GSS_GVX_SingleGSS_prepare QK_GSS_ForceElementsReady QK_GSS_GotoNextScreenStatus",
         "QK_GSS_GVX_SingleGSS_unprepare QK_GSS_GotoNextScreenStatus"},
        {1, "QK_GSS_GotoNextScreenStatus",
         "QK_GSS_GVX_SingleGSS_prepare QK_GSS_LoadScenes QK_GSS_ForceElementsReady QK_GSS_GotoNextScreenStatus",
         "QK_GSS_UnloadScenes QK_GSS_GVX_SingleGSS_unprepare QK_GSS_GotoNextScreenStatus"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delayed);
        CountingScreen screen("GVX_Home", c.delayed);
        screen.setupStateChains();
        EXPECT_EQ(chainText(screen, "Init"), c.init);
        EXPECT_EQ(chainText(screen, "Prepare"), c.prepare);
        EXPECT_EQ(chainText(screen, "Enter"),
                  "QK_GSS_GVX_SingleGSS_beforeEnter QK_GSS_EnterPage QK_GSS_GotoNextScreenStatus");
        EXPECT_EQ(chainText(screen, "ActiveMainLoop"), "QK_GSS_GVX_SingleGSS_process QK_GSS_ScreenAction");
        EXPECT_EQ(chainText(screen, "Leave"), "QK_GSS_GVX_SingleGSS_beforeLeave QK_GSS_ExitPage "
                                              "QK_GSS_GVX_SingleGSS_afterLeave QK_GSS_ScreenAction");
        EXPECT_EQ(chainText(screen, "Unprepare"), c.unprepare);
        // Asserted, not just expected, because the next line dereferences batch 0.
        ASSERT_EQ(screen.getSceneBatchCount(), 1u);
        EXPECT_STREQ(screen.getSceneBatchAt(0)->m_name.cStr(), "GVX_Home");
    }
}

// A running hook holds its chain; a screen without hooks stays in its main
// loop; a stopped chain calls the cancel hook, not the hook's end.
TEST(GvxScreenBase, HooksHoldTheirChains)
{
    CountingScreen screen("GVX_Home", 0);
    screen.setupStateChains();
    QK_GSStateChain& prepare = *screen.getStatesChain(String8("Prepare"));
    screen.holdPrepare = true;
    // Starting does not call the hook yet: the five process() calls below account for all five
    // counted prepares.
    prepare.start(0);
    for (int i = 0; i < 5; ++i)
        prepare.process(1.0f / 60);
    ASSERT_NE(prepare.getCurrentState(), nullptr);
    EXPECT_EQ(prepare.getCurrentState()->getName(), String8("QK_GSS_GVX_SingleGSS_prepare"));
    EXPECT_EQ(screen.prepares, 5);
    screen.holdPrepare = false;
    // A single call is enough: the hook runs a sixth time, returns Success, and the chain already
    // stands on the next state when the call returns.
    prepare.process(1.0f / 60);
    ASSERT_NE(prepare.getCurrentState(), nullptr);
    EXPECT_EQ(prepare.getCurrentState()->getName(), String8("QK_GSS_ForceElementsReady")) << "the stock state goes on";
    prepare.stop();

    QK_GSStateChain& loop = *screen.getStatesChain(String8("ActiveMainLoop"));
    loop.start(0);
    for (int i = 0; i < 30; ++i)
        loop.process(1.0f / 60);
    ASSERT_NE(loop.getCurrentState(), nullptr);
    EXPECT_EQ(loop.getCurrentState()->getName(), String8("QK_GSS_GVX_SingleGSS_process"));
    EXPECT_EQ(screen.processInits, 1);
    // The count is taken relative to this point because the prepare chain was stopped on the same
    // screen earlier, so the counter need not be zero here.
    const int cancelsBefore = screen.cancels;
    loop.stop();
    EXPECT_EQ(screen.cancels, cancelsBefore + 1);
    EXPECT_EQ(screen.processTerminates, 0);
}

// Input reaches the screen only while it is active.
TEST(GvxScreenBase, InactiveScreenTakesNoInput)
{
    QK_GameModulesManager::create();
    CountingScreen screen("GVX_Home", 0);
    const struct
    {
        EGSStatus status;
        bool input;
    } cases[] = {{EGSStatus_PrepareReady, false}, {EGSStatus_Active, true}, {EGSStatus_Leave, false}};
    for (const auto& c : cases)
    {
        screen.setStatus(c.status);
        EXPECT_EQ(screen.canReceiveInput(), c.input) << c.status;
    }
    // The checks above are expectations, which do not return early, so a failing one still reaches
    // this call and leaves no manager behind for the next test.
    QK_GameModulesManager::destroy();
}
