#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// The workout: the players choose a programme (a number of songs, or the
// free mode), look at or edit the playlist drawn for it, dance its songs one
// after another in the classic, mash-up or on-stage gameplay and see a
// recap after each. The module builds that flow, hears every event its
// screens need, counts its use for tracking and applies the programme
// choice to the workout manager.
class QK_GameModule_Gameplay_Sweat : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_Sweat, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Program = 0,
        ENode_Playlist = 1,
        ENode_Gameplay = 2,
        ENode_GameplayMashup = 3,
        ENode_GameplayOSC = 4,
        ENode_Recap = 5,
        ENode_CVF = 6,
        ENode_PreLobby = 7,
        ENode_Quit = 8,
        ENode_HUD = 9,
        ENode_Pause = 10,
        // One slot more than the flow uses; it stays empty.
        ENode_Count = 12,
    };
    // Events heard between init and terminate: fifteen from the module
    // manager, the move ratings from the move interface.
    static constexpr u32 EVENT_COUNT = 16;
    static const char* const s_ProgramTag;

    QK_GameModule_Gameplay_Sweat() = default;
    ~QK_GameModule_Gameplay_Sweat() override;

    void activate(int on) override;
    void init() override;
    void terminate() override;
    void setupNodesFlow() override;
    void onEvent(Event* event) override;
    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_Sweat"); }

private:
    void registerEvents(bool on);
    // False when the programme choice must not reach the screens.
    bool applyProgramChoice(const String8& choice);

    bool m_eventsRegistered = false;
};

} // namespace QAN
