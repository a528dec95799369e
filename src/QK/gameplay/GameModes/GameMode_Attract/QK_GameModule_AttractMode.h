#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// The demonstration the game plays when left alone: a transition card, a
// drawn song played without scoring, the card again, and so on until a
// button is pressed on any remote; then back to the title.
class QK_GameModule_AttractMode : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_AttractMode, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_Transition = 1,
        ENode_Quit = 2,
        ENode_Count = 3,
    };
    // The main menu's startup configuration that shows the title again.
    static constexpr int MAIN_MENU_TITLE_CONFIG = 9;

    void activate(int on) override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_AttractMode"); }
};

} // namespace QAN
