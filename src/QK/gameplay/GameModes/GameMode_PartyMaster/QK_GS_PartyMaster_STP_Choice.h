#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The party master's pose choice, on the remote view. No flow holds it yet:
// it has its page and scenes and leads on to the reward.
class QK_GS_PartyMaster_STP_Choice : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_PartyMaster_STP_Choice, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    String8 getRelatedPageFriendlyName() const override { return String8("remote_partymaster_stp_choice"); }
    void createSceneBatches() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
