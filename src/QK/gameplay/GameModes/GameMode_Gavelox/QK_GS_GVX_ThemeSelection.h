#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

// Before a community theme's song: the player picks one of the two sides;
// the choice becomes his community when the screen is left, and with no
// choice the module picks one.
class QK_GS_GVX_ThemeSelection : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_ThemeSelection, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 NO_SELECTION = 0xFFFFFFFFu;
    static constexpr u32 LOCID_GVX_THEMEPRESENTATION = 8731;

    QK_GS_GVX_ThemeSelection() : QK_GS_GVX_SingleGSS("GVX_ThemeSelection", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_ThemeSelection"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;
    void processEvent(Event* event) override;

    // The side chosen (0 or 1): the buttons' checks and the text follow.
    void choose(u32 side);

    ActorRef m_CommunityBtn1;
    ActorRef m_CommunityBtn2;
    ActorRef m_playerSelectionText;
    u32 m_playerSelection = NO_SELECTION;
};

} // namespace QAN
