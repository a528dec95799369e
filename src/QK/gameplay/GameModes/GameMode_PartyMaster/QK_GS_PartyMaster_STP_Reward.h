#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The reward of the party master's pose choice, on the remote view. No flow
// holds it yet.
class QK_GS_PartyMaster_STP_Reward : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_PartyMaster_STP_Reward, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("ui_menu_pag_partymaster_stp_reward"); }
    void createSceneBatches() override;
};

} // namespace QAN
