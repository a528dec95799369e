#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeChoice.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

// The menus between the boot sequence and a dance: the title, the song
// selection, the lobbies, the extras and their screens, the parental-code
// keyboard and the jumps into the modules the player chooses. Other modules
// come back through numbered startup configurations.
class QK_GameModule_Main : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Main, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Start = 0,
        ENode_Coverflow = 1,
        ENode_PreLobby = 2,
        ENode_Leaderboard = 3,
        ENode_Lobby = 4,
        ENode_ToGamePlay = 5,
        ENode_ToGvx = 6,
        ENode_ToShop = 7,
        ENode_ToSweat = 8,
        ENode_ToDancercard = 9,
        ENode_Extra = 10,
        ENode_Archives = 11,
        ENode_ArchivesAction = 12,
        ENode_ArchivesStatus = 13,
        ENode_ParentalKeyboard = 14,
        ENode_ParentalQuitChoice = 15,
        ENode_Credit = 16,
        ENode_Count = 17,
        ENode_None = 0xFFFFFFFFu,
    };

    // One connection of the graph, made in the table's order.
    using Connection = ConnectionDesc;
    static constexpr u32 CONNECTION_COUNT = 21;
    static const Connection s_connections[CONNECTION_COUNT];

    // The nodes active when the module starts with a configuration; 5 and 7
    // stay empty.
    struct StartupConfig
    {
        s32 m_config;
        u32 m_nodes[3];
    };
    static constexpr u32 STARTUP_CONFIG_COUNT = 8;
    static const StartupConfig s_startupConfigs[STARTUP_CONFIG_COUNT];

    QK_GameModule_Main() = default;
    ~QK_GameModule_Main() override;

    void init() override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Main"); }

    // The event classes the module listens to for its screens, in order.
    static constexpr u32 EVENT_COUNT = 13;
    static u32 getListenedEventClass(u32 index);

    // Set when the autodance recap ends, read by the song selection.
    int m_backFromRecapAutoDance = 0;

private:
    void registerEvents(bool on);
};

extern const char* const s_ParentalToGvx;
extern const char* const s_ParentalToShop;
extern const char* const s_ParentalToQktv;

// Leaves the parental-control keyboard, once the code is confirmed, towards
// the destination that asked for the check: the shop, the online floor, or
// (the video channel not being part of the game) back to the song
// selection.
class QK_GameModule_Main_ParentalQuitChoice : public QK_GM_FlowNodeChoice
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Main_ParentalQuitChoice, QK_GM_FlowNodeChoice)

public:
    QK_GameModule_Main_ParentalQuitChoice(const char* name, QK_GameModule* owner);

    // The connection a destination leaves by.
    static const char* connectionFor(ParentalCtrlDest destination);

    bool prepare() override;
    bool activate(int on, QK_GM_FlowNode* from) override;
};

} // namespace QAN
