#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// One song danced on the on-stage set: the classic mode's flow and events,
// its own gameplay screen, and each activation counted for tracking.
class QK_GameModule_Gameplay_OSC : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_OSC, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_Pause = 1,
        ENode_HUD = 2,
        ENode_Quit = 3,
        ENode_PauseQuit = 4,
        ENode_Count = 5,
    };

    QK_GameModule_Gameplay_OSC() = default;
    ~QK_GameModule_Gameplay_OSC() override;

    void init() override;
    void terminate() override;
    void activate(int on) override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_OSC"); }

private:
    bool m_eventsRegistered = false;
};

} // namespace QAN
