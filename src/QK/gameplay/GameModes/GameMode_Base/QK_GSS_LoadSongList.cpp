/*
 * Keeps running until the song database exists and is ready, then asks the screen to fill its song
 * list once; a screen of another type is passed over without failing.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadSongList.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base_SongList.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_LoadSongList::process(f32)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!songs || !songs->isReady())
        return EGSState_ReturnRunning;
    if (auto* screen = dynamic_cast<QK_GS_Gameplay_Base_SongList*>(m_gameScreen))
        screen->fillSongEntryList();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
