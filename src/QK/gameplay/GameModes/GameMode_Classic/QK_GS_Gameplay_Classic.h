#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The classic mode's gameplay screen: loads the song, runs the classic
// running state between the HUD going up and down, then goes on to "next".
class QK_GS_Gameplay_Classic : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Classic, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
