#pragma once

#include "core/Types.h"

namespace QAN
{

// Moves bought songs between internal memory and the SD card, one state a
// frame. Least form: the start-up's calls only; no transfer is asked yet,
// so it rests ready.
class QK_SDManager
{
public:
    enum State : u32
    {
        State_Ready_Do = 0,
        State_CheckTMD_Entry = 1,
    };

    static void create();
    static void destroy();
    static QK_SDManager* getptr() { return s_instance; }

    // The state machine, once a frame; ready has nothing to do.
    void Update() {}
    bool IsReady() const { return m_currentState == State_Ready_Do; }

    State m_currentState = State_Ready_Do;
    State m_nextState = State_Ready_Do;

private:
    static QK_SDManager* s_instance;
};

} // namespace QAN
