#pragma once

#include "QK/gameplay/GameModes/GameScreens/EGSStatus.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_GameScreen;
class QK_GSState;

enum EGSStateChain_Status : s32
{
    EGSStateChain_Status_None = 0,
    EGSStateChain_Status_Running = 1,
    // Not processed; nothing in the flow sets it.
    EGSStateChain_Status_Paused = 2,
};

// Processing order among a screen's chains, highest first.
enum EGSStateChain_Priority : s32
{
    EGSStateChain_Prio_Highest = 0,
    EGSStateChain_Prio_AboveNormal = 1,
    EGSStateChain_Prio_Normal = 2,
    EGSStateChain_Prio_BelowNormal = 3,
    EGSStateChain_Prio_Lowest = 4,
};

// A named sequence of screen states bound to one screen status. It owns its
// states. At most one state finishes per chain and frame: a state that
// succeeds is terminated and the next one inited in that frame, and the next
// one's process runs from the following frame on, so n states take at least
// n frames.
class QK_GSStateChain : public vector<QK_GSState*>
{
public:
    QK_GSStateChain(const char* name, QK_GameScreen* screen);
    ~QK_GSStateChain();
    QK_GSStateChain(const QK_GSStateChain&) = delete;
    QK_GSStateChain& operator=(const QK_GSStateChain&) = delete;

    // Refused while the chain is not None: the caller keeps the state.
    // Answers whether the chain took it.
    bool addState(QK_GSState* state);
    void setStartingStatus(EGSStatus status, int exclusive);
    // Nothing for an index past the last state. A state whose init does not
    // succeed stays Stopped but current, and is processed all the same.
    void start(u32 index);
    // Every state from the current one on is inited (when it never was) and
    // cancelled, in order.
    void stop();
    // 0 when the chain made no progress (not running, NA or Failure), else 1.
    int process(f32 dt);
    // Null when the chain is not Running or the index is out of range.
    QK_GSState* getCurrentState() const;
    bool isRunning() const { return m_status == EGSStateChain_Status_Running; }
    // Each state is destroyed then deleted.
    void clearStates();

    const String8& getName() const { return m_name; }

    QK_GameScreen* m_gameScreen;
    String8 m_name;
    EGSStatus m_startingGSStatus = EGSStatus_None;
    int m_statusExclusive = 0;
    int m_looping = 0;
    EGSStateChain_Priority m_priority = EGSStateChain_Prio_Normal;
    EGSStateChain_Status m_status = EGSStateChain_Status_None;
    int m_currentState = -1;
};

} // namespace QAN
