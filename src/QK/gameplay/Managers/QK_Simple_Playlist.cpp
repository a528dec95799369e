/*
 * Keeps an ordered list of songs with a cursor, m_currentEntry, and can fill it by weighted random
 * draws. begin and next move the cursor and hand the song under it to the game manager through
 * makeCurrent; a cursor equal to the entry count means the list is finished. randomFill resets
 * everything, asks the song database for four pools, lets computeProbas turn their sizes into
 * shares of 200, then draws a pool and a song from it until enough different titles are in. The
 * entries hold plain pointers to songs that the database owns and deletes.
 */
#include "QK/gameplay/Managers/QK_Simple_Playlist.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"

#include <cmath>

namespace QAN
{

// Weights count per song, and computeProbas doubles the product: one workout song takes 2 * 4 = 8
// of the 200, an extreme one 6, a mash-up one 1.
const f32 QK_Simple_Playlist::s_probaFactorSweat = 4.0f;
const f32 QK_Simple_Playlist::s_probaFactorMashup = 0.5f;
const f32 QK_Simple_Playlist::s_probaFactorExtrem = 3.0f;

namespace QK_Simple_PlaylistImpl
{

// Null for a null entry or one without a description, so callers test a single pointer. The result
// points into the description and must not outlive it.
const String8* titleOf(const QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    return desc ? &desc->m_title : nullptr;
}

// Whether some draw r in 0..199 lands in [from, to).
bool reachable(f32 from, f32 to)
{
    // r is whole, so the first integer at or above `from` decides: [126.2, 126.9) gives 127 and
    // holds no draw, while [126, 150) gives 126 and does.
    const f32 first = std::max(0.0f, std::ceil(from));
    return first < to && first < f32(QK_Simple_Playlist::PROBA_TOTAL);
}

} // namespace QK_Simple_PlaylistImpl

void QK_Simple_Playlist::reset()
{
    m_simpleEntries.clear();
    m_currentEntry = 0;
    m_entryToChange.reset();
    // The console clock: a fixed-step run starts from the same time, so its
    // draws repeat.
    const f64 t = SystemAdapter::getptr() ? SystemAdapter::getptr()->getTime() : 0.0;
    // Whole seconds and the fraction in ten-thousandths become two separate seeds: 12.5 gives 12
    // and 5000.
    const f64 whole = std::floor(t > 0.0 ? t : 0.0);
    m_seeder.reset(u32(u64(whole)), u32(10000.0 * (t - whole)));
    m_duration = 0.0f;
    m_sweatCount = m_mashupCount = m_extremCount = m_classicCount = 0;
    m_sweatProba = m_mashupProba = m_extremProba = m_classicProba = 0.0f;
}

bool QK_Simple_Playlist::holdsTitle(const String8& title) const
{
    for (const QK_Simple_Entry& entry : m_simpleEntries)
        if (const String8* other = QK_Simple_PlaylistImpl::titleOf(entry.m_entry))
            if (other->equals(title, true))
                return true;
    return false;
}

bool QK_Simple_Playlist::addSong(QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    const String8* title = QK_Simple_PlaylistImpl::titleOf(entry);
    // The order of the tests matters: the title is dereferenced once it is known to exist, and the
    // append, which changes the list, comes last.
    return title && !holdsTitle(*title) && appendSong(entry, mode);
}

bool QK_Simple_Playlist::appendSong(QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    if (!QK_Simple_PlaylistImpl::titleOf(entry) || u32(mode) > u32(SongGameMode_OnStage))
        return false;
    // m_index is the size before the push, thus the entry's position. With 3 entries and the
    // cursor at 3, a fourth moves the cursor to 4; an empty list goes from 0 to 1. A finished list
    // therefore stays finished until begin runs.
    m_simpleEntries.push_back(QK_Simple_Entry(entry, mode, m_simpleEntries.size()));
    // The end position follows the end.
    if (m_currentEntry == m_simpleEntries.size() - 1)
        ++m_currentEntry;
    return true;
}

void QK_Simple_Playlist::replaceSong(u32 index, QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    if (index >= m_simpleEntries.size() || !entry || mode == SongGameMode_Max)
        return;
    // m_index stays as it is, since the position does not change.
    m_simpleEntries[index].m_entry = entry;
    m_simpleEntries[index].m_mode = mode;
}

String8 QK_Simple_Playlist::makeCurrent(const QK_Simple_Entry& entry) const
{
    const QK_SongDescTemplate* desc = entry.m_entry ? entry.m_entry->getDescriptor() : nullptr;
    if (!desc)
        return String8();
    // The song is looked up again by map name, in any mode and version, instead of using the
    // entry's own pointer. If the lookup fails, the game manager receives null but the map name is
    // still returned.
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_SongDatabaseEntry* found = songs ? songs->getSongEntry(desc->m_mapName, SongGameMode_Max, SongVersion_Any) : nullptr;
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setCurrentSongEntry(found, 0);
    return desc->m_mapName;
}

String8 QK_Simple_Playlist::begin()
{
    if (!m_simpleEntries.empty())
    {
        m_currentEntry = 0;
        const String8 name = makeCurrent(m_simpleEntries[0]);
        // An empty name means the first entry has no description; the cursor then goes to the end
        // and the later entries are not tried.
        if (!name.isEmpty())
        {
            computeDuration();
            return name;
        }
    }
    m_currentEntry = m_simpleEntries.size();
    return String8();
}

String8 QK_Simple_Playlist::next()
{
    if (isFinished())
        return String8();
    // The test before the step keeps the cursor from passing the entry count. Since an entry
    // without a description also gives an empty name, callers need isFinished to tell it from the
    // end.
    ++m_currentEntry;
    if (isFinished())
        return String8();
    return makeCurrent(m_simpleEntries[m_currentEntry]);
}

u32 QK_Simple_Playlist::getCurrentSongIndex() const
{
    return isFinished() ? m_simpleEntries.size() : m_simpleEntries[m_currentEntry].m_index;
}

SongGameMode QK_Simple_Playlist::getCurrentSongMode() const
{
    return isFinished() ? SongGameMode_Max : m_simpleEntries[m_currentEntry].m_mode;
}

String8 QK_Simple_Playlist::getPlaylistTitles() const
{
    String8 titles;
    for (const QK_Simple_Entry& entry : m_simpleEntries)
        if (const QK_SongDescTemplate* desc = entry.m_entry ? entry.m_entry->getDescriptor() : nullptr)
        {
            titles += desc->m_mapName;
            titles += "\n";
        }
    return titles;
}

// Neither appendSong nor replaceSong refreshes this sum; begin does, so getDuration is current
// from there on until the list changes.
void QK_Simple_Playlist::computeDuration()
{
    m_duration = 0.0f;
    for (const QK_Simple_Entry& entry : m_simpleEntries)
        if (entry.m_entry)
            m_duration += entry.m_entry->getDuration(0);
}

void QK_Simple_Playlist::computeProbas(u32 sweat, u32 mashup, u32 extrem, u32 classic)
{
    m_sweatCount = sweat;
    m_mashupCount = mashup;
    m_extremCount = extrem;
    m_classicCount = classic;
    // With 5 workout, 10 mash-up and 4 extreme songs the shares are 40, 10 and 24, which leaves
    // 126 for classic. The rest can be negative: 30 workout songs alone claim 240, and classic
    // gets -40, a range no draw falls into.
    m_sweatProba = 2.0f * (f32(sweat) * s_probaFactorSweat);
    m_mashupProba = 2.0f * (f32(mashup) * s_probaFactorMashup);
    m_extremProba = 2.0f * (f32(extrem) * s_probaFactorExtrem);
    m_classicProba = classic ? f32(PROBA_TOTAL) - m_sweatProba - m_mashupProba - m_extremProba : 0.0f;
}

void QK_Simple_Playlist::randomFill(u32 count)
{
    // Must come first: reset zeroes the odds and reseeds the generator as well as emptying the
    // list.
    reset();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!songs)
        return;
    QK_SongDatabaseEntryRefPtrList mashup, sweat, classic, extrem;
    QK_SongDatabase::DatabaseQueryDesc query;
    query.m_gameModesFlags = 1u << SongGameMode_Mashup;
    query.m_gameModeStatus = SGM_Status_Available;
    songs->fillSongEntryListEx(mashup, query);
    // A fresh description for each query, so that no filter of the one before, such as the coach
    // count, carries over.
    query = QK_SongDatabase::DatabaseQueryDesc();
    query.m_gameModesFlags = 1u << SongGameMode_Sweat;
    query.m_gameModeStatus = SGM_Status_Available;
    songs->fillSongEntryListEx(sweat, query);
    query = QK_SongDatabase::DatabaseQueryDesc();
    query.m_gameModesFlags = 1u << SongGameMode_Classic;
    // Zero switches the sub-flag test off in validateEntry, so extreme versions come back too and
    // are taken out below.
    query.m_gameModesSubFlags = 0;
    query.m_gameModeStatus = SGM_Status_Available;
    query.m_nbCoach = 1;
    songs->fillSongEntryListEx(classic, query);
    // The extreme versions have a pool of their own; the rest keep the
    // catalogue's order, which the draws index.
    for (u32 i = classic.size(); i-- > 0;)
    {
        const QK_SongDescTemplate::GameModeDesc* mode = classic[i]->getGameModeDesc(SongGameMode_Classic);
        if (mode && mode->m_subFlags == 1)
            classic.removeAt(i);
    }
    query = QK_SongDatabase::DatabaseQueryDesc();
    query.m_gameModesFlags = 0xFFFFFFFFu;
    query.m_gameModesSubFlags = 1;
    query.m_gameModeStatus = SGM_Status_Available;
    query.m_difficulty = 4;
    songs->fillSongEntryListEx(extrem, query);
    // A song that cannot be danced is never drawn: its gameplay would never get ready.
    for (QK_SongDatabaseEntryRefPtrList* pool : {&mashup, &sweat, &classic, &extrem})
        for (u32 i = pool->size(); i-- > 0;)
            if (songs->isMapMissing((*pool)[i]))
                pool->removeAt(i);
    // Runs after the removals, so that the odds count just the songs left to draw.
    computeProbas(sweat.size(), mashup.size(), extrem.size(), classic.size());

    // The pools in the order of the draw, with the share of the 200 each takes.
    struct Pool
    {
        const QK_SongDatabaseEntryRefPtrList* list;
        SongGameMode mode;
        f32 end;
    };
    // Running ends of the ranges: shares of 126, 24 and 10 end at 126, 150 and 160, and workout
    // songs get the draws 160 to 199.
    const f32 classicEnd = m_classicProba;
    const f32 extremEnd = classicEnd + m_extremProba;
    const f32 mashupEnd = extremEnd + m_mashupProba;
    const Pool pools[4] = {{&classic, SongGameMode_Classic, classicEnd},
                           {&extrem, SongGameMode_Classic, extremEnd},
                           {&mashup, SongGameMode_Mashup, mashupEnd},
                           {&sweat, SongGameMode_Sweat, f32(PROBA_TOTAL)}};

    // The titles the draws can ever add: a fill asking for more stops there.
    vector<String8> titles;
    f32 from = 0.0f;
    for (const Pool& pool : pools)
    {
        // A draw goes to the first pool whose end lies above it, so each pool starts at the
        // highest end so far. Taking the maximum keeps a negative classic end from moving the
        // start below 0.
        if (QK_Simple_PlaylistImpl::reachable(from, pool.end))
            for (const QK_SongDatabaseEntry* entry : *pool.list)
                if (const String8* title = QK_Simple_PlaylistImpl::titleOf(entry))
                {
                    bool known = false;
                    // The comparison must ignore case as holdsTitle does; otherwise `wanted` could
                    // exceed what addSong accepts and the loop below would run to its bound.
                    for (const String8& other : titles)
                        known = known || other.equals(*title, true);
                    if (!known)
                        titles.push_back(*title);
                }
        from = std::max(from, pool.end);
    }
    const u32 wanted = std::min<u32>(count, titles.size());
    if (wanted < count)
        QAN_LOG_WARNING("playlist: %u songs asked for, the pools hold %u different titles", count, wanted);

    // Each draw adds a new title with a chance of at least one in 200 times
    // the pool size: this bound is never met but by a broken generator.
    const u64 maxDraws = u64(wanted + 1) * 200u * 64u * (u64(titles.size()) + 1u);
    for (u64 draws = 0; m_simpleEntries.size() < wanted && draws < maxDraws; ++draws)
    {
        const f32 r = f32(m_seeder.GetU32() % PROBA_TOTAL);
        const Pool* pool = &pools[3];
        for (const Pool& candidate : pools)
            if (r < candidate.end)
            {
                pool = &candidate;
                break;
            }
        // An empty pool can still own a share, as the workout range takes whatever is left. It has
        // to be skipped before size() - 1 wraps around.
        if (pool->list->empty())
            continue;
        // A title already present is refused by addSong and merely costs a draw.
        addSong((*pool->list)[m_seeder.GetU32(pool->list->size() - 1)], pool->mode);
    }
    QAN_LOG_INFO("playlist: %u of %u songs drawn (odds: classic %.1f, extreme %.1f, mash-up %.1f, workout %.1f)",
                 m_simpleEntries.size(), count, double(m_classicProba), double(m_extremProba), double(m_mashupProba),
                 double(m_sweatProba));
}

} // namespace QAN
