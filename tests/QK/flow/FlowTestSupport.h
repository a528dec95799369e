#pragma once

// Recording screen states shared by the flow tests: each state writes what
// its chain does to it into one log, and answers what the test scripts.

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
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

// The log entries from `from` on.
inline Log tail(const Log& log, size_t from)
{
    return Log(log.begin() + std::ptrdiff_t(from), log.end());
}

} // namespace QKFlowTest
