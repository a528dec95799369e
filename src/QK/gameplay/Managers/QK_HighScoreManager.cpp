/*
 * Keeps a table of songs, each holding descriptions keyed by game mode and flags, with five named
 * scores in each description. addScore makes the missing song or description on first use, writes
 * the new score over the lowest one and sorts again, while getHighScores looks up the same places
 * without adding any. The constructor registers the object with the save manager, and onSaving and
 * onLoading then carry the whole table, field by field in the same order.
 */
#include "QK/gameplay/Managers/QK_HighScoreManager.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"

#include <cstring>

namespace QAN
{

QK_HighScoreManager* QK_HighScoreManager::s_instance = nullptr;

void QK_HighScoreManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_HighScoreManager();
}

void QK_HighScoreManager::destroy()
{
    if (!s_instance)
        return;
    // The hook runs while the object is still whole; the pointer is cleared last, so create() can
    // build a new manager afterwards.
    s_instance->onDestroy();
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_HighScoreManager::QK_HighScoreManager()
{
    // Registration is tried just this once, so the save manager has to exist before create() is
    // called.
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_HighScoreManager").getId(), this);
}

QK_HighScoreManager::HighScoreDesc* QK_HighScoreManager::SongEntryStruct::getHighScoreDesc(SongGameMode mode,
                                                                                           u32 gameFlags)
{
    for (HighScoreDesc& desc : m_highScores)
        if (desc.m_gameMode == mode && desc.m_gameFlags == gameFlags)
            return &desc;
    return nullptr;
}

const QK_HighScoreManager::HighScoreDesc* QK_HighScoreManager::SongEntryStruct::getHighScoreDesc(SongGameMode mode,
                                                                                                 u32 gameFlags) const
{
    for (const HighScoreDesc& desc : m_highScores)
        if (desc.m_gameMode == mode && desc.m_gameFlags == gameFlags)
            return &desc;
    return nullptr;
}

void QK_HighScoreManager::sortHighScore(Score* scores)
{
    // Neighbours swap only when strictly out of order: equal scores keep
    // their age order.
    bool swapped = true;
    while (swapped)
    {
        swapped = false;
        for (u32 i = 0; i + 1 < SCORES; ++i)
            if (scores[i].m_score < scores[i + 1].m_score)
            {
                const Score kept = scores[i];
                scores[i] = scores[i + 1];
                scores[i + 1] = kept;
                swapped = true;
            }
    }
}

bool QK_HighScoreManager::addScore(u32 songId, SongGameMode mode, u32 gameFlags, const char* name, u32 score)
{
    SongEntryStruct* song = nullptr;
    for (SongEntryStruct& entry : m_songs)
        if (entry.m_songID == songId)
            song = &entry;
    if (!song)
    {
        SongEntryStruct entry;
        entry.m_songID = songId;
        m_songs.push_back(entry);
        // The address is taken after push_back, since growing the vector may move its elements.
        // The new description below follows the same rule.
        song = &m_songs[m_songs.size() - 1];
    }
    HighScoreDesc* desc = song->getHighScoreDesc(mode, gameFlags);
    if (!desc)
    {
        HighScoreDesc fresh;
        fresh.m_gameMode = mode;
        fresh.m_gameFlags = gameFlags;
        song->m_highScores.push_back(fresh);
        desc = &song->m_highScores[song->m_highScores.size() - 1];
    }
    // The last place must hold the lowest score before it is compared and overwritten. Empty
    // places hold 0, so a score of 0 never enters.
    sortHighScore(desc->m_scores);
    Score& last = desc->m_scores[SCORES - 1];
    if (last.m_score >= score)
        return false;
    // Clearing all eight bytes and copying at most seven keeps the name terminated; a null name
    // leaves it empty.
    std::memset(last.m_name, 0, NAME_BYTES);
    if (name)
        std::strncpy(last.m_name, name, NAME_BYTES - 1);
    last.m_score = score;
    // The new score climbs from the last place: 30 entering 50, 40, 30, 20, 10 gives 50, 40, 30,
    // 20, 30, then 50, 40, 30, 30, 20, with the newcomer behind the older 30.
    sortHighScore(desc->m_scores);
    return true;
}

const QK_HighScoreManager::Score* QK_HighScoreManager::getHighScores(u32 songId, SongGameMode mode,
                                                                     u32 gameFlags) const
{
    // Static, so the returned pointer outlives the call. A pointer into the table is good only
    // until the table grows or is loaded again.
    static const Score s_none[SCORES] = {};
    for (const SongEntryStruct& entry : m_songs)
        if (entry.m_songID == songId)
            if (const HighScoreDesc* desc = entry.getHighScoreDesc(mode, gameFlags))
                return desc->m_scores;
    return s_none;
}

int QK_HighScoreManager::onSaving(ArchiveMemory* archive)
{
    u32 version = RECORD_VERSION;
    archive->serialize(version);
    u32 songs = m_songs.size();
    archive->serialize(songs);
    for (SongEntryStruct& song : m_songs)
    {
        archive->serialize(song.m_songID);
        u32 descs = song.m_highScores.size();
        archive->serialize(descs);
        for (HighScoreDesc& desc : song.m_highScores)
        {
            archive->serialize(desc.m_gameMode);
            archive->serialize(desc.m_gameFlags);
            for (Score& score : desc.m_scores)
            {
                // Whatever followed the name in memory stays out of the save.
                u8 name[NAME_BYTES] = {};
                std::strncpy(reinterpret_cast<char*>(name), score.m_name, NAME_BYTES - 1);
                archive->serializeBuffer(name, NAME_BYTES);
                archive->serialize(score.m_score);
            }
        }
    }
    return archive->hasError() ? 0 : 1;
}

int QK_HighScoreManager::onLoading(ArchiveMemory* archive)
{
    s32 version = 0;
    archive->serialize(version);
    if (archive->hasError() || version != s32(RECORD_VERSION))
        return 0;
    vector<SongEntryStruct> loaded;
    u32 songs = 0;
    // A song takes at least 8 bytes, its id and its description count, which bounds the count
    // before the loop trusts it.
    if (!archive->serializeCount(songs, 8))
        return 0;
    for (u32 i = 0; i < songs; ++i)
    {
        SongEntryStruct song;
        archive->serialize(song.m_songID);
        u32 descs = 0;
        if (!archive->serializeCount(descs, DESC_BYTES))
            return 0;
        for (u32 d = 0; d < descs; ++d)
        {
            HighScoreDesc desc;
            archive->serialize(desc.m_gameMode);
            archive->serialize(desc.m_gameFlags);
            for (Score& score : desc.m_scores)
            {
                archive->serializeBuffer(score.m_name, NAME_BYTES);
                // The eight bytes read may hold no zero, so the last one is forced to end the
                // string.
                score.m_name[NAME_BYTES - 1] = '\0';
                archive->serialize(score.m_score);
            }
            song.m_highScores.push_back(desc);
        }
        loaded.push_back(song);
    }
    // The reads inside the loops are not tested one by one; this test stands for them before the
    // table is touched.
    if (archive->hasError())
        return 0;
    // The save replaces the table: a second load never doubles it.
    m_songs = loaded;
    return 1;
}

} // namespace QAN
