/*
 * Checks a state chain by its calls: recording states write each init, process, cancel and
 * terminate into a shared log, and the log is compared whole, so both order and count matter.
 * States are added first, then the chain is started directly or by a change of the screen's
 * status, then process is called once per frame. A table covers starting, looping, advancing and
 * holding. Two longer tests cover a stop from outside and what process and addState answer. Each
 * scenario has its own screen, chain and log, so nothing carries over.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"

#include "FlowTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using QKFlowTest::Log;
using QKFlowTest::RecordingState;
using QKFlowTest::recordingState;

// One scripted chain: its states, the frames it is processed, and the whole
// log, the chain's status and each state's status at the end.
struct ChainCase
{
    const char* name;
    // Runs once, before the first frame. It may start the chain itself, so the log can already
    // hold entries when the frames begin.
    std::function<void(QK_GameScreen& screen, QK_GSStateChain& chain, Log& log)> build;
    int frames;
    Log expectedLog;
    EGSStateChain_Status expectedStatus;
    // One status per state, in the order they were added.
    std::vector<GSStateStatus> expectedStates;
};

TEST(QK_GSStateChain, ScriptedChains)
{
    const ChainCase cases[] = {
        {"an empty chain never starts",
         [](QK_GameScreen&, QK_GSStateChain& chain, Log&) { chain.start(0); },
         2,
         {},
         EGSStateChain_Status_None,
         {}},
        {"a start past the last state does nothing",
         [](QK_GameScreen&, QK_GSStateChain& chain, Log& log) {
             chain.addState(recordingState("a", log));
             // The only index is 0, so 1 equals the size: no init is logged and the state stays
             // Stopped.
             chain.start(1);
         },
         1,
         {},
         EGSStateChain_Status_None,
         {GSStateStatus_Stopped}},
        {"a looping one-state chain terminates then inits it on each success",
         [](QK_GameScreen&, QK_GSStateChain& chain, Log& log) {
             // Start logs one init, then each of the two frames adds process, terminate and init:
             // 1 + 2 * 3 = 7 entries. The log ends on an init, which is why the chain is still
             // Running.
             chain.m_looping = 1;
             chain.addState(recordingState("a", log));
             chain.start(0);
         },
         2,
         {"a:init", "a:process", "a:terminate", "a:init", "a:process", "a:terminate", "a:init"},
         EGSStateChain_Status_Running,
         {GSStateStatus_Running}},
        {"n states take n frames, each processed from the frame after its init",
         [](QK_GameScreen&, QK_GSStateChain& chain, Log& log) {
             chain.addState(recordingState("a", log));
             chain.addState(recordingState("b", log));
             chain.addState(recordingState("c", log));
             chain.start(0);
         },
         3,
         {"a:init", "a:process", "a:terminate", "b:init", "b:process", "b:terminate", "c:init", "c:process",
          "c:terminate"},
         EGSStateChain_Status_None,
         {GSStateStatus_Stopped, GSStateStatus_Stopped, GSStateStatus_Stopped}},
        {"NA and Failure hold the state without progress",
         [](QK_GameScreen&, QK_GSStateChain& chain, Log& log) {
             RecordingState* a = recordingState("a", log);
             // One scripted answer is used per frame. The fourth frame finds the list empty and
             // gets a success, so only then is "a" terminated and "b" initialised, and "b" waits
             // for a fifth frame to be processed.
             a->m_processResults = {EGSState_ReturnNA, EGSState_ReturnFailure, EGSState_ReturnRunning};
             chain.addState(a);
             chain.addState(recordingState("b", log));
             chain.start(0);
         },
         4,
         {"a:init", "a:process", "a:process", "a:process", "a:process", "a:terminate", "b:init"},
         EGSStateChain_Status_Running,
         {GSStateStatus_Stopped, GSStateStatus_Running}},
        {"an init answering Running leaves the state Stopped yet processed, and stop inits it again",
         [](QK_GameScreen&, QK_GSStateChain& chain, Log& log) {
             RecordingState* a = recordingState("a", log);
             a->m_initResult = EGSState_ReturnRunning;
             a->m_processResult = EGSState_ReturnRunning;
             chain.addState(a);
             chain.addState(recordingState("b", log));
             chain.start(0);
         },
         1,
         {"a:init", "a:process"},
         EGSStateChain_Status_Running,
         {GSStateStatus_Stopped, GSStateStatus_Stopped}},
        {"a status-exclusive chain stopped by its own state's terminate inits and cancels the rest",
         [](QK_GameScreen& screen, QK_GSStateChain& chain, Log& log) {
             RecordingState* a = recordingState("a", log);
             // The status change happens inside the chain's own step from "a" to "b", so the chain
             // is stopped while it is still advancing.
             a->m_onTerminate = [&screen] { screen.changeStatus(EGSStatus_Active); };
             chain.addState(a);
             chain.addState(recordingState("b", log));
             chain.addState(recordingState("c", log));
             // Must come before the status change below, since entering that status is what starts
             // this chain: start is not called here.
             chain.setStartingStatus(EGSStatus_Enter, 1);
             screen.changeStatus(EGSStatus_Enter);
         },
         1,
         {"a:init", "a:process", "a:terminate", "b:init", "b:cancel", "b:terminate", "c:init", "c:cancel",
          "c:terminate"},
         EGSStateChain_Status_None,
         {GSStateStatus_Stopped, GSStateStatus_Stopped, GSStateStatus_Stopped}},
    };

    for (const ChainCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log log;
        QK_GameScreen screen;
        QK_GSStateChain* chain = screen.addStateChain("Chain");
        c.build(screen, *chain, log);
        for (int frame = 0; frame < c.frames; ++frame)
            chain->process(0.1f);
        EXPECT_EQ(log, c.expectedLog);
        EXPECT_EQ(chain->m_status, c.expectedStatus);
        // Must hold before the loop, which indexes the expected statuses by the chain's size.
        ASSERT_EQ(chain->size(), c.expectedStates.size());
        for (u32 i = 0; i < chain->size(); ++i)
            EXPECT_EQ((*chain)[i]->m_status, c.expectedStates[i]) << "state " << i;
    }
}

TEST(QK_GSStateChain, StopInitsNeverInitialisedStatesBeforeCancellingThem)
{
    Log log;
    QK_GameScreen screen;
    QK_GSStateChain* chain = screen.addStateChain("Chain");
    RecordingState* a = recordingState("a", log);
    // This answer keeps "a" out of the Running status, so the stop treats it like "b", which was
    // never reached.
    a->m_initResult = EGSState_ReturnRunning;
    a->m_processResult = EGSState_ReturnRunning;
    chain->addState(a);
    chain->addState(recordingState("b", log));
    chain->start(0);
    EXPECT_EQ(chain->process(0.1f), 1);
    chain->stop();
    // The outer parentheses keep the commas of the braced list from being read as macro arguments.
    EXPECT_EQ(log, (Log{"a:init", "a:process", "a:init", "a:cancel", "a:terminate", "b:init", "b:cancel",
                        "b:terminate"}));
    EXPECT_FALSE(chain->isRunning());
    EXPECT_EQ(chain->getCurrentState(), nullptr);
    // A stopped chain is no longer processed.
    EXPECT_EQ(chain->process(0.1f), 0);
    // Still the eight entries listed above: the refused frame called no state.
    EXPECT_EQ(log.size(), 8u);
}

TEST(QK_GSStateChain, ProcessAnswersProgressAndAddStateOnlyWhileNone)
{
    Log log;
    QK_GameScreen screen;
    QK_GSStateChain* chain = screen.addStateChain("Chain");
    RecordingState* a = recordingState("a", log);
    // Four scripted answers for four frames; the fifth frame falls back on the success set below
    // and ends the chain.
    a->m_processResults = {EGSState_ReturnNA, EGSState_ReturnFailure, EGSState_ReturnRunning,
                           EGSState_ReturnValue(7)};
    a->m_processResult = EGSState_ReturnSuccess;
    EXPECT_TRUE(chain->addState(a));
    EXPECT_EQ(a->m_gameScreen, &screen);
    // This call must not use up a scripted answer, or the answers expected below would all shift
    // by one frame.
    EXPECT_EQ(chain->process(0.1f), 0) << "not running";
    chain->start(0);
    EXPECT_EQ(chain->process(0.1f), 0) << "NA";
    EXPECT_EQ(chain->process(0.1f), 0) << "Failure";
    EXPECT_EQ(chain->process(0.1f), 1) << "Running";
    EXPECT_EQ(chain->process(0.1f), 1) << "an unknown answer";

    // A running chain refuses new states: the caller keeps them.
    RecordingState late("late", log);
    // The state is a local, so the refusal matters: had the chain taken it, it would keep a
    // pointer to an object that dies with this scope.
    EXPECT_FALSE(chain->addState(&late));
    EXPECT_EQ(late.m_gameScreen, nullptr);
    EXPECT_EQ(chain->size(), 1u);

    EXPECT_EQ(chain->process(0.1f), 1) << "Success";
    EXPECT_FALSE(chain->isRunning());
    RecordingState* b = recordingState("b", log);
    // With its only state finished the chain is back to None, and it takes states again without
    // being emptied first.
    EXPECT_TRUE(chain->addState(b));
}

} // namespace
