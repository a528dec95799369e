#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeChoice.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

// The menus between the boot sequence and a dance. Its graph keeps the
// slots of every menu node; only the title screen and the jump into the
// chosen gameplay module are built so far.
class QK_GameModule_Main : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Main, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Start = 0,
        ENode_Coverflow = 1,
        ENode_ToGamePlay = 5,
        ENode_ParentalQuitChoice = 15,
        ENode_Count = 17,
    };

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
