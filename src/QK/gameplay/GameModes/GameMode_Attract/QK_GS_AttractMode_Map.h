#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base_SongList.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

// The demonstration's song: drawn from the classic, workout and on-stage
// songs, less those the configuration keeps for back-to-back play; at its
// end the screen goes back to the transition, on a press it leaves through
// "quit".
class QK_GS_AttractMode_Map : public QK_GS_Gameplay_Base_SongList
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_AttractMode_Map, QK_GS_Gameplay_Base_SongList)
    QAN_DECLARE_CREATION()

public:
    // The classic, workout and on-stage game-mode bits.
    static constexpr u32 SONG_GAME_MODES = 0x29;

    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
    void fillSongEntryList() override;

    // Drops from `list` every song whose map name is one of `excluded`.
    static void removeSongs(QK_SongDatabaseEntryRefPtrList& list, const vector<String8>& excluded);
};

} // namespace QAN
