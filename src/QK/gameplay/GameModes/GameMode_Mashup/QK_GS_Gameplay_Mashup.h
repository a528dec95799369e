#pragma once

#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GS_Gameplay_Base_Harlequin.h"

namespace QAN
{

// The mash-up's gameplay screen: eight batches (0 the mash-up stage, 1 the
// main song, the others the songs whose coaches come in), the stage and
// the alternating-block preparation, then the mash-up's running state.
class QK_GS_Gameplay_Mashup : public QK_GS_Gameplay_Base_Harlequin
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Mashup, QK_GS_Gameplay_Base_Harlequin)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 BATCH_COUNT = 8;
    static constexpr u32 STAGE_BATCH = 0;
    static constexpr u32 MAIN_SONG_BATCH = 1;
    // The name of the mash-up stage in the game configuration.
    static constexpr const char* GENERIC_STAGE = "Mashup";

    void createSceneBatches() override;
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
