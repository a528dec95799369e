#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The card between two demonstration songs: its own scene, no music, shown
// until the next song is prepared behind "attract".
class QK_GS_AttractMode_Transition : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_AttractMode_Transition, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* ATTRACT_BATCH = "attract";
    // The game configuration's UI scene of the card.
    static constexpr const char* UI_SCENE = "attract_transition";

    void createSceneBatches() override;
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
