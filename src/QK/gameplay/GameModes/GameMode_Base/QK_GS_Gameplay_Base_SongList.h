#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntryRefPtrList.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// A gameplay screen that plays songs drawn from its own list of candidates:
// the list is filled once the song database is ready, and each preparation
// draws one song of it.
class QK_GS_Gameplay_Base_SongList : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Base_SongList, QK_GS_Gameplay_Base)

public:
    // Every concrete song-list screen says which songs it plays.
    virtual void fillSongEntryList() = 0;
    u32 getSongCount() const { return m_songList.size(); }
    // Null outside the list.
    QK_SongDatabaseEntry* getSongEntry(u32 index) const
    {
        return index < m_songList.size() ? m_songList[index] : nullptr;
    }

    QK_SongDatabaseEntryRefPtrList m_songList;
};

} // namespace QAN
