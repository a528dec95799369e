#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Waits for the song database, then has a song-list screen fill its list.
class QK_GSS_LoadSongList : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_LoadSongList"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
