#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"

namespace QAN
{

struct Seeder;

// Loads a song drawn from the screen's song list instead of the current
// song: never the song drawn the time before, unless the list holds only
// that one (it then plays again rather than never). The drawn song becomes
// the current one.
class QK_GSS_LoadMapSongList : public QK_GSS_LoadMap
{
public:
    static constexpr u64 NO_SONG = 0xFFFFFFFFu;

    explicit QK_GSS_LoadMapSongList(QK_ScenesBatch* batch) : QK_GSS_LoadMap(batch) {}
    String8 getName() const override { return String8("QK_GSS_LoadMapSongList"); }
    EGSState_ReturnValue init() override;

    // The next index among `count` songs that differs from `last` (any
    // index for the first draw, the only one for a list of one); NO_SONG for
    // an empty list.
    static u64 drawSong(Seeder& seeder, u32 count, u64 last);

    u64 m_lastSong = NO_SONG;
};

} // namespace QAN
