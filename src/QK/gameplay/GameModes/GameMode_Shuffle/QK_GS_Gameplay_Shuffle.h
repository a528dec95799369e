#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base_SongList.h"

namespace QAN
{

// The non-stop shuffle's song: drawn from the classic songs, a new one at
// each preparation, played with the HUD until its end or the pause menu's
// quit.
class QK_GS_Gameplay_Shuffle : public QK_GS_Gameplay_Base_SongList
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Shuffle, QK_GS_Gameplay_Base_SongList)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void fillSongEntryList() override;
};

} // namespace QAN
