#pragma once

// Recording screen states shared by the flow tests: each state writes what
// its chain does to it into one log, and answers what the test scripts.

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

#include <functional>
#include <string>
#include <vector>

namespace QKFlowTest
{

using Log = std::vector<std::string>;

class RecordingState : public QAN::QK_GSState
{
public:
    RecordingState(const char* name, Log& log) : m_name(name), m_log(log) {}

    QAN::EGSState_ReturnValue init() override
    {
        m_log.push_back(m_name + ":init");
        return m_initResult;
    }
    QAN::EGSState_ReturnValue process(f32 /*dt*/) override
    {
        m_log.push_back(m_name + ":process");
        const QAN::EGSState_ReturnValue result = m_processResults.empty() ? m_processResult : m_processResults.front();
        if (!m_processResults.empty())
            m_processResults.erase(m_processResults.begin());
        return result;
    }
    QAN::EGSState_ReturnValue cancel() override
    {
        m_log.push_back(m_name + ":cancel");
        return QK_GSState::cancel();
    }
    QAN::EGSState_ReturnValue terminate() override
    {
        m_log.push_back(m_name + ":terminate");
        if (m_onTerminate)
            m_onTerminate();
        return QAN::EGSState_ReturnSuccess;
    }
    void onLoadDone(QAN::QK_ScenesBatch* /*batch*/) override { m_log.push_back(m_name + ":loaded"); }
    void onPauseSwitch(int paused) override { m_log.push_back(m_name + (paused ? ":pause" : ":resume")); }
    void receiveInput(const QAN::QK_PlayerId& player, QAN::PadType /*padType*/, f32 /*value*/,
                      const QAN::StringID& /*action*/) override
    {
        m_log.push_back(m_name + ":input" + std::to_string(int(player)));
    }

    std::string m_name;
    Log& m_log;
    QAN::EGSState_ReturnValue m_initResult = QAN::EGSState_ReturnSuccess;
    // Answered in turn, then m_processResult for ever.
    std::vector<QAN::EGSState_ReturnValue> m_processResults;
    QAN::EGSState_ReturnValue m_processResult = QAN::EGSState_ReturnSuccess;
    std::function<void()> m_onTerminate;
};

inline RecordingState* recordingState(const char* name, Log& log)
{
    return new (QAN::MemoryId::mId_GameplayMisc) RecordingState(name, log);
}

// Moves its screen to the next status of the life cycle, as the states
// closing the game's chains do.
class GotoStatusState : public RecordingState
{
public:
    GotoStatusState(const char* name, Log& log, QAN::EGSStatus next) : RecordingState(name, log), m_next(next) {}
    QAN::EGSState_ReturnValue process(f32 dt) override
    {
        RecordingState::process(dt);
        m_gameScreen->changeStatus(m_next);
        return QAN::EGSState_ReturnSuccess;
    }
    QAN::EGSStatus m_next;
};

// A screen that goes through its life on its own: each chain's state moves it
// on (Init to InitReady, Prepare to PrepareReady, Enter to Active, Leave to
// PrepareReady, Unprepare to InitReady); the active loop keeps running.
class FlowScreen : public QAN::QK_GameScreen
{
public:
    FlowScreen(const char* name, Log& log) : m_name(name), m_log(log) {}

    void setupStateChains() override
    {
        QK_GameScreen::setupStateChains();
        struct Step
        {
            const char* chain;
            QAN::EGSStatus next;
        };
        const Step steps[] = {{"Init", QAN::EGSStatus_InitReady},
                              {"Prepare", QAN::EGSStatus_PrepareReady},
                              {"Enter", QAN::EGSStatus_Active},
                              {"Leave", QAN::EGSStatus_PrepareReady},
                              {"Unprepare", QAN::EGSStatus_InitReady}};
        for (const Step& step : steps)
            addStateToChain(step.chain, new (QAN::MemoryId::mId_GameplayMisc)
                                            GotoStatusState((m_name + "." + step.chain).c_str(), m_log, step.next));
        RecordingState* loop = recordingState((m_name + ".ActiveMainLoop").c_str(), m_log);
        loop->m_processResult = QAN::EGSState_ReturnRunning;
        addStateToChain("ActiveMainLoop", loop);
    }

    std::string m_name;
    Log& m_log;
};

// Two screens, "a" then "b", joined both ways; config 0 starts on "a",
// config 1 on "b". Counts its inits.
class TwoScreenModule : public QAN::QK_GameModule
{
public:
    explicit TwoScreenModule(Log& log) : m_log(log) {}

    void init() override
    {
        ++m_inits;
        QK_GameModule::init();
    }
    void setupNodesFlow() override
    {
        using namespace QAN;
        initFlowNodes(2);
        m_a = new (MemoryId::mId_GameplayMisc) FlowScreen("a", m_log);
        m_b = new (MemoryId::mId_GameplayMisc) FlowScreen("b", m_log);
        setFlowNode(0, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("A", this, m_a));
        setFlowNode(1, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("B", this, m_b));
        connectFlowNodes(0, 1, EGMFlowConnection_TwoWays, "next", "previous");
        getStartupConfig(0).addActiveNodeAtstart(0);
        getStartupConfig(1).addActiveNodeAtstart(1);
    }

    Log& m_log;
    FlowScreen* m_a = nullptr;
    FlowScreen* m_b = nullptr;
    int m_inits = 0;
};

// The log entries from `from` on.
inline Log tail(const Log& log, size_t from)
{
    return Log(log.begin() + std::ptrdiff_t(from), log.end());
}

} // namespace QKFlowTest
