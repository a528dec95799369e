#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// One song danced alone on the dance floor's ghost screen, then the recap.
class QK_GameModule_Gameplay_Ghost : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_Ghost, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_HUD = 1,
        ENode_Quit = 2,
        ENode_Count = 3,
    };

    ~QK_GameModule_Gameplay_Ghost() override;
    // The song's events stay registered until the module is destroyed.
    void init() override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_Ghost"); }

private:
    bool m_eventsRegistered = false;
};

} // namespace QAN
