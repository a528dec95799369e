#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// Songs drawn one after another, a transition screen between them, until
// the players leave through the pause menu: there is no way to the results.
class QK_GameModule_Gameplay_Shuffle : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_Shuffle, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_Transition = 1,
        ENode_Pause = 2,
        ENode_Restart = 3,
        ENode_HUD = 4,
        ENode_Count = 5,
    };

    ~QK_GameModule_Gameplay_Shuffle() override;
    void init() override;
    void setupNodesFlow() override;

private:
    bool m_eventsRegistered = false;
};

} // namespace QAN
