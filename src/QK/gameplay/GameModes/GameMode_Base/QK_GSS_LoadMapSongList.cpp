/*
 * Replaces the base state's choice of song with a random draw from the screen's list, then fills
 * and loads the batch through the inherited methods, whose process() and onLoadDone() do the
 * waiting. m_lastSong survives between runs so that the next draw can avoid it.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMapSongList.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base_SongList.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/math/Seeder.h"

namespace QAN
{

u64 QK_GSS_LoadMapSongList::drawSong(Seeder& seeder, u32 count, u64 last)
{
    if (count == 0)
        return NO_SONG;
    // A list of one has to return here: any number modulo 1 is 0, so with a last index of 0 the
    // loop below would never end.
    if (count == 1)
        return 0;
    u64 index = last;
    // Draws again until the index changes. With 3 songs and last index 1, a random 4 gives 1 and
    // is rejected, then 5 gives 2 and is taken. NO_SONG is above every possible index, so a first
    // draw is accepted at once.
    while (index == last)
        index = seeder.GetU32() % count;
    return index;
}

EGSState_ReturnValue QK_GSS_LoadMapSongList::init()
{
    m_sceneBatchLoaded = 0;
    const auto* screen = dynamic_cast<const QK_GS_Gameplay_Base_SongList*>(m_gameScreen);
    const u32 count = screen ? screen->getSongCount() : 0;
    const QK_SongDatabaseEntry* entry = nullptr;
    if (count > 0)
    {
        m_lastSong = drawSong(Seeder::getSharedSeeder(), count, m_lastSong);
        entry = screen->getSongEntry(u32(m_lastSong));
    }
    // A null entry makes addSongLayers() answer 0, which covers an empty list and a screen of
    // another type; past this check the entry is not null.
    if (addSongLayers(entry) != 1)
    {
        QAN_LOG_WARNING("song list: no song to draw");
        return EGSState_ReturnFailure;
    }
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setCurrentSongEntry(entry, 0);
    const QK_SongDescTemplate* desc = entry->getDescriptor();
    QAN_LOG_INFO("song list: song %u of %u drawn (\"%s\")", u32(m_lastSong), count,
                 desc ? desc->getMapName().cStr() : "?");
    fillSceneBatch();
    loadSceneBatch();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
