#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// Two coaches fight rounds: the battle's gameplay screen, its transition
// page, the shared HUD and pause screens, the recap page and two ways back
// to the main menu. The module keeps the last battle's result: the rounds
// each coach won and the computer coach's score ratio.
class QK_GameModule_Gameplay_Battle : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_Battle, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_Transition = 1,
        ENode_HUD = 2,
        ENode_Pause = 3,
        ENode_Recap = 4,
        ENode_Quit = 5,
        ENode_PauseQuit = 6,
        ENode_Count = 7,
    };

    QK_GameModule_Gameplay_Battle() = default;
    ~QK_GameModule_Gameplay_Battle() override;

    void prepare(int config) override;
    void unprepare() override;
    void terminate() override;
    void init() override;
    void activate(int on) override;
    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_Battle"); }
    void setupNodesFlow() override;

    void setScoreResult(const unsigned int scores[2]);

    u32 m_sScoreResult[2] = {};
    f32 m_AIScore = 0.0f;

private:
    void registerUIEvents(bool on);
    void registerBattleEvents(bool on);
    bool m_uiEventsRegistered = false;
    bool m_battleEventsRegistered = false;
};

} // namespace QAN
