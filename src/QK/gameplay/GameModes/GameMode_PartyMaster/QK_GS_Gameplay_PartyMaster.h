#pragma once

#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GS_Gameplay_Base_Harlequin.h"

namespace QAN
{

// The party-master mode's dance screen: 32 batches (0 the party stage, 1
// the song the main coach dances, the rest the pool of candidates and
// previews), the stage and the alternating-block preparation, then the
// party master's running state. Its "remote" connection leads to the
// master's own screen.
class QK_GS_Gameplay_PartyMaster : public QK_GS_Gameplay_Base_Harlequin
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_PartyMaster, QK_GS_Gameplay_Base_Harlequin)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 BATCH_COUNT = 32;
    static constexpr u32 STAGE_BATCH = 0;
    static constexpr u32 MAIN_SONG_BATCH = 1;
    // The name of the party stage in the game configuration.
    static constexpr const char* GENERIC_STAGE = "PartyMaster";

    void createSceneBatches() override;
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
