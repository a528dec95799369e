/*
 * Answers the battle's questions about the current song's pictures, titles and animation names.
 * Each function looks the song up afresh through the game manager and keeps nothing, so the answer
 * follows a change of song. Missing managers or songs are expected and do not stop a caller.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_BattleAssets.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/strings/String8Patcher.h"

namespace QAN
{

namespace QK_BattleAssets
{

Path assetPath(const char* format, const char* coachNum)
{
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    if (!assets || !song)
        return Path();
    // The song's name goes into file paths: only a plain name may.
    if (!QK_SongDatabase::isSafeMapName(song->getMapName()))
    {
        // Refused before any patching, so a bad name never reaches the path pattern.
        QAN_LOG_ERROR("battle: the song name \"%s\" cannot name its pictures", song->getMapName().cStr());
        return Path();
    }
    String8Patcher patcher;
    patcher.addPatch(String8("<root_dir>"), game->getRootMapPath(song->m_QKVersion));
    patcher.addPatch(String8("<song_name>"), song->getMapName());
    patcher.addPatch(String8("<coach_num>"), String8(coachNum));
    const Path path = assets->getAssetPath(MenuAssetType_BattleBackground, format, patcher);
    // The finished path is checked as well, since the root and the coach part are put in after the
    // name was checked.
    if (path.isEmpty() || !QK_SongDatabase::isContainedPath(path.toString8()))
        return Path();
    return path;
}

String8 coachSongTitle(QK_CoachId coach)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    // COACH_1 reads the second related album and any other coach the first, so side 1 needs at
    // least two albums in the list.
    const u32 side = coach == COACH_1 ? 1 : 0;
    if (!song || !songs || song->m_relatedAlbums.size() <= side)
        return String8();
    const QK_SongDatabaseEntry* entry =
            songs->getSongEntry(song->m_relatedAlbums[side], SongGameMode_Max, SongVersion_Any, -1);
    // The entry may exist without a descriptor; the title is then left empty.
    const QK_SongDescTemplate* descriptor = entry ? entry->getDescriptor() : nullptr;
    return descriptor ? descriptor->m_title : String8();
}

String8 backgroundAnimation(QK_CoachId coach)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    String8 name;
    // The suffix counts from one: COACH_1 gets 2 and any other coach gets 1.
    name.setTextFormat("%s_%d", song ? song->getMapName().cStr() : "", coach == COACH_1 ? 2 : 1);
    return name;
}

} // namespace QK_BattleAssets

} // namespace QAN
