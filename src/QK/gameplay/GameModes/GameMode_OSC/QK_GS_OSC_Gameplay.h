#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The on-stage song's screen: the classic screen's chains, with the game
// manager in its choreography mode from just before the HUD goes up until
// the song is over.
class QK_GS_OSC_Gameplay : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_OSC_Gameplay, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
