/*
 * Keeps the short list of songs and menu buttons to highlight in song selection, and rebuilds it
 * when asked. buildContent recounts plays, drops suggestions that no longer fit the number of
 * connected players, then fills the free places by running chains of choices. The picking helpers
 * read the same list as the queries, so draws can leave out songs already suggested. A choice's
 * lock, and the suggestion pointing back at it, together decide when that choice may run again.
 * Four progress flags go into the save through onSaving and onLoading, which must agree on field
 * order.
 */
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "online/tracking/QK_OfflineClustering.h"
#include "platform/digest/StateDigest.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace QAN
{

QK_ContentAdvisor* QK_ContentAdvisor::s_instance = nullptr;

namespace QK_ContentAdvisorImpl
{

digest::StreamId s_digestStream = digest::INVALID_STREAM;

u64 uniqueIdOf(const QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    return desc ? desc->getUniqueSongID() : 0;
}

// What the run digest holds of the advisor: the suggestions in order, the
// first-time progress and the player count of the last rebuild.
void foldDigest(digest::Hasher& out, void*)
{
    const QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    if (!advisor)
        return;
    // Writing the count first marks where the list ends, so a suggestion cannot be mistaken for
    // the flags that follow it.
    out.u32v(advisor->m_contentPushed.size());
    for (const QK_ContentAdvisor::QK_ContentPushed& content : advisor->m_contentPushed)
    {
        const u64 id = uniqueIdOf(content.m_songEntry);
        out.u32v(u32(id >> 32));
        out.u32v(u32(id));
        out.u32v(u32(content.m_songGameMode));
        out.u32v(u32(content.m_buttonID));
    }
    out.u32v(u32(advisor->m_ftueSingleAlreadyPassed));
    out.u32v(u32(advisor->m_ftueDuoAlreadyPassed));
    out.u32v(u32(advisor->m_ftueMultiAlreadyPassed));
    out.u32v(u32(advisor->m_korvelPushed));
    out.u32v(u32(advisor->m_nbPlayers));
}

} // namespace QK_ContentAdvisorImpl

// ---------------------------------------------------------------- lifetime

void QK_ContentAdvisor::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_ContentAdvisor();
}

void QK_ContentAdvisor::destroy()
{
    QK_ContentAdvisor* advisor = s_instance;
    // Cleared before the delete, so get() already returns null while the destructor runs and
    // foldDigest then folds nothing.
    s_instance = nullptr;
    deleteCategory(advisor);
}

QK_ContentAdvisor::QK_ContentAdvisor()
{
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_ContentAdvisor").getId(), this);
    using namespace QK_ContentAdvisorImpl;
    if (s_digestStream == digest::INVALID_STREAM)
        s_digestStream = digest::addStream("advisor", &foldDigest);
}

QK_ContentAdvisor::~QK_ContentAdvisor()
{
    if (s_instance == this)
        s_instance = nullptr;
    using namespace QK_ContentAdvisorImpl;
    if (s_digestStream != digest::INVALID_STREAM)
    {
        digest::removeFold(s_digestStream);
        s_digestStream = digest::INVALID_STREAM;
    }
}

void QK_ContentAdvisor::clear()
{
    // The suggestions point at the choices that made them.
    m_contentPushed.clear();
    clearChain(m_actionChainFTUEKorvel);
    clearChain(m_actionChainFTUESingle);
    clearChain(m_actionChainFTUEDuo);
    clearChain(m_actionChainFTUEMulti);
    clearChain(m_actionChainClusterInactive);
    clearChain(m_actionChainDropper);
    clearChain(m_actionChainControlGroup);
    clearChain(m_actionChainSweater);
    clearChain(m_actionChainComplete);
    clearChain(m_actionChainPerformer);
    clearChain(m_actionChainCasual);
}

// ---------------------------------------------------------------- rebuild

QK_ContentAdvisor::ActionChain* QK_ContentAdvisor::clusterChain(const char*& name)
{
    const QK_OfflineClustering* clustering = QK_OfflineClustering::getptr();
    // An unset cluster and Cluster_None differ: the first runs the inactive chain, the second the
    // dropper chain. Without a clustering object the player counts as unset.
    if (!clustering || !clustering->isClusterSet())
    {
        name = "ClusterInactive";
        return &m_actionChainClusterInactive;
    }
    switch (clustering->getCurrentCluster())
    {
    case QK_OfflineClustering::Cluster_None:
        name = "Dropper";
        return &m_actionChainDropper;
    case QK_OfflineClustering::Cluster_CasualPlayer:
        name = "Casual";
        return &m_actionChainCasual;
    case QK_OfflineClustering::Cluster_DancePerformer:
        name = "Performer";
        return &m_actionChainPerformer;
    case QK_OfflineClustering::Cluster_CompletePlayer:
        name = "Complete";
        return &m_actionChainComplete;
    case QK_OfflineClustering::Cluster_Sweater:
        name = "Sweater";
        return &m_actionChainSweater;
    case QK_OfflineClustering::Cluster_ControlGroup:
        name = "ControlGroup";
        return &m_actionChainControlGroup;
    case QK_OfflineClustering::Cluster_MAX:
        break;
    }
    name = "none";
    return nullptr;
}

void QK_ContentAdvisor::buildContent()
{
    buildPlayedMapCount();
    const QK_GameManager* game = QK_GameManager::getptr();
    const int n = game ? int(game->getNbPlayersConnected()) : 0;
    // m_nbPlayers starts at -1, so the first build counts as a change, yet -1 matches none of the
    // first-time tests below and causes no full reset.
    const bool countChanged = n != m_nbPlayers;
    // The previous count's first-time chain was never run: start over.
    const bool fullReset = countChanged && ((m_nbPlayers == 1 && !m_ftueSingleAlreadyPassed) ||
                                            (m_nbPlayers == 2 && !m_ftueDuoAlreadyPassed) ||
                                            (m_nbPlayers > 2 && !m_ftueMultiAlreadyPassed));
    // Walking backwards suits the unordered removal: the suggestion moved into slot i comes from
    // the end and has already been tested. Going from one player to two with
    // m_ftueSingleAlreadyPassed still 0 empties the list; otherwise a change of count drops the
    // suggestions whose choice has m_needsRebuild set.
    for (u32 i = m_contentPushed.size(); i-- > 0 && !m_contentPushed.empty();)
    {
        const QK_ActionChoice* action = m_contentPushed[i].m_actionRelated;
        if (fullReset || (countChanged && action && action->m_needsRebuild))
            m_contentPushed.removeAtUnordered(i);
    }
    m_nbPlayers = n;

    bool ranSingle = false, ranDuo = false, ranMulti = false;
    const u32 kept = m_contentPushed.size();
    // One pass is run per free place: with 1 suggestion kept out of 3 there are 2 passes. The
    // comparison stops the unsigned subtraction from wrapping if more than MAX_CONTENT are held.
    const u32 passes = kept < MAX_CONTENT ? MAX_CONTENT - kept : 0;
    ActionChain* const unlockOrder[] = {&m_actionChainFTUEKorvel,      &m_actionChainFTUESingle,
                                        &m_actionChainFTUEDuo,         &m_actionChainFTUEMulti,
                                        &m_actionChainClusterInactive, &m_actionChainControlGroup,
                                        &m_actionChainSweater,         &m_actionChainDropper,
                                        &m_actionChainPerformer,       &m_actionChainComplete,
                                        &m_actionChainCasual};
    for (u32 pass = 0; pass < passes; ++pass)
    {
        // Repeated in each pass because choices lock as they succeed or give up; a chain used up
        // by the previous pass can then offer its unused choices again.
        for (ActionChain* chain : unlockOrder)
            clearLockedChain(*chain);
        const u32 before = m_contentPushed.size();
        const char* name = "FTUEKorvel";
        bool pushed = false;
        // The flag is set only on success, so a welcome chain that finds nothing is tried again in
        // the next pass or rebuild.
        if (!m_korvelPushed && runChain(m_actionChainFTUEKorvel))
        {
            m_korvelPushed = 1;
            pushed = true;
        }
        if (!pushed)
        {
            ActionChain* ftue = nullptr;
            if (n == 1 && !m_ftueSingleAlreadyPassed)
            {
                ftue = &m_actionChainFTUESingle;
                name = "FTUESingle";
                ranSingle = true;
            }
            else if (n == 2 && !m_ftueDuoAlreadyPassed)
            {
                ftue = &m_actionChainFTUEDuo;
                name = "FTUEDuo";
                ranDuo = true;
            }
            else if (n > 2 && !m_ftueMultiAlreadyPassed)
            {
                ftue = &m_actionChainFTUEMulti;
                name = "FTUEMulti";
                ranMulti = true;
            }
            pushed = ftue && runChain(*ftue);
        }
        if (!pushed)
            if (ActionChain* chain = clusterChain(name))
                runChain(*chain);
        // The size is compared because addContent drops a duplicate without telling its caller.
        // When the list grew, back() is the newest suggestion, since addContent appends.
        if (m_contentPushed.size() > before)
            logPushed(name, m_contentPushed.back());
        else
            QAN_LOG_VERBOSE("content advisor: pass %u found nothing (chain %s)", pass + 1, name);
    }
    // Marked after the passes, so that one first-time chain can serve several of them. With an
    // empty list, one player and the welcome song found in pass 1, passes 2 and 3 both run the
    // single-player chain. Having run is enough: the flag is set even if the chain found nothing.
    if (ranSingle)
        m_ftueSingleAlreadyPassed = 1;
    if (ranDuo)
        m_ftueDuoAlreadyPassed = 1;
    if (ranMulti)
        m_ftueMultiAlreadyPassed = 1;
    QAN_LOG_INFO("content advisor: %u suggestions for %d players (%u kept, %u passes); welcome %d, first time %d %d %d",
                 m_contentPushed.size(), n, kept, passes, m_korvelPushed, m_ftueSingleAlreadyPassed,
                 m_ftueDuoAlreadyPassed, m_ftueMultiAlreadyPassed);
}

const char* QK_ContentAdvisor::gameModeName(SongGameMode mode)
{
    static const char* const s_names[] = {"Classic", "Mashup", "PartyMaster", "Sweat", "Battle", "OnStage", "any"};
    return u32(mode) <= SongGameMode_Max ? s_names[mode] : "?";
}

void QK_ContentAdvisor::logPushed(const char* chain, const QK_ContentPushed& content) const
{
    const QK_SongDescTemplate* desc = content.m_songEntry ? content.m_songEntry->getDescriptor() : nullptr;
    if (desc)
        QAN_LOG_VERBOSE("content advisor: pushed song \"%s\" in %s (chain %s)", desc->m_mapName.cStr(),
                        gameModeName(content.m_songGameMode), chain);
    else
        QAN_LOG_VERBOSE("content advisor: pushed button %s (chain %s)",
                        content.m_buttonID == BUTTONID_GVX ? "GVX" : content.m_buttonID == BUTTONID_QKTV ? "QKTV" : "?",
                        chain);
}

// ---------------------------------------------------------------- chains

int QK_ContentAdvisor::runChain(ActionChain& chain)
{
    // Order in the chain is priority: the walk stops at the first choice that returns non-zero and
    // leaves the later ones untouched.
    for (QK_ActionChoice* choice : chain)
        if (choice && choice->processAction())
            return 1;
    return 0;
}

void QK_ContentAdvisor::clearChain(ActionChain& chain)
{
    for (QK_ActionChoice*& choice : chain)
    {
        deleteCategory(choice);
        choice = nullptr;
    }
    chain.clear();
}

void QK_ContentAdvisor::clearLockedChain(ActionChain& chain)
{
    // A partly locked chain is left alone, so its remaining choices are used before the spent ones
    // come back.
    if (!isChainLocked(chain))
        return;
    // A choice still behind a suggestion stays locked. With three locked choices and one of them
    // in m_contentPushed, the other two are freed.
    for (QK_ActionChoice* choice : chain)
        if (choice && !isActionChoicedUsed(choice))
            choice->m_isLocked = 0;
}

int QK_ContentAdvisor::isChainLocked(const ActionChain& chain) const
{
    for (const QK_ActionChoice* choice : chain)
        if (choice && !choice->m_isLocked)
            return 0;
    return 1;
}

int QK_ContentAdvisor::isActionChoicedUsed(const QK_ActionChoice* choice) const
{
    for (const QK_ContentPushed& content : m_contentPushed)
        if (content.m_actionRelated == choice)
            return 1;
    return 0;
}

// ---------------------------------------------------------------- queries

int QK_ContentAdvisor::isSongEntryPushed(QK_SongDatabaseEntry* entry, int checkChilds, SongGameMode mode)
{
    for (const QK_ContentPushed& content : m_contentPushed)
    {
        if (content.m_songEntry != entry)
            continue;
        if (mode != SongGameMode_Max)
        {
            if (content.m_songGameMode == mode)
                return 1;
            continue;
        }
        // In a workout, party and battle suggestions do not count.
        const QK_SweatManager* sweat = QK_SweatManager::getptr();
        if (!sweat || !sweat->isActive())
            return 1;
        return content.m_songGameMode == SongGameMode_PartyMaster || content.m_songGameMode == SongGameMode_Battle ? 0
                                                                                                                   : 1;
    }
    // Children are looked at one level down, as the inner call passes 0 for checkChilds. They
    // match in whatever mode they were suggested, even if the caller asked for a given one.
    if (checkChilds && entry)
        for (QK_SongDatabaseEntry* child : entry->m_childs)
            if (isSongEntryPushed(child, 0, SongGameMode_Max))
                return 1;
    return 0;
}

SongGameMode QK_ContentAdvisor::getGameModePushed(QK_SongDatabaseEntry* entry)
{
    // This applies the workout rule of isSongEntryPushed, so during an active workout a song whose
    // first suggestion is for party or battle gives SongGameMode_Max.
    if (!isSongEntryPushed(entry, 0, SongGameMode_Max))
        return SongGameMode_Max;
    for (const QK_ContentPushed& content : m_contentPushed)
        if (content.m_songEntry == entry && content.m_songGameMode != SongGameMode_Max)
            return content.m_songGameMode;
    return SongGameMode_Max;
}

QK_SongDatabaseEntry* QK_ContentAdvisor::getFirstSongEntryPushed()
{
    for (const QK_ContentPushed& content : m_contentPushed)
        if (content.m_songEntry)
            return content.m_songEntry;
    return nullptr;
}

void QK_ContentAdvisor::getSongEntriesPushed(vector<QK_ContentPushed>& out)
{
    out.clear();
    for (const QK_ContentPushed& content : m_contentPushed)
        if (content.m_songEntry)
            out.push_back(content);
}

void QK_ContentAdvisor::getButtonsPushed(vector<EButtonID>& out)
{
    for (const QK_ContentPushed& content : m_contentPushed)
        if (content.m_buttonID != BUTTONID_INVALID)
            out.push_back(content.m_buttonID);
}

void QK_ContentAdvisor::removeContent(QK_SongDatabaseEntry* entry, SongGameMode mode, EButtonID button)
{
    for (u32 i = 0; i < m_contentPushed.size(); ++i)
    {
        const QK_ContentPushed& content = m_contentPushed[i];
        // A non-null entry decides by song and mode and ignores the button. With a null entry the
        // button decides, and BUTTONID_INVALID then matches nothing.
        const bool match = entry ? content.m_songEntry == entry &&
                                           (mode == SongGameMode_Max || content.m_songGameMode == mode)
                                 : button != BUTTONID_INVALID && content.m_buttonID == button;
        if (match)
        {
            // An ordered removal keeps the rest in the order the queries walk. The content
            // reference is invalid afterwards, and one call removes at most one suggestion.
            m_contentPushed.removeAt(i);
            return;
        }
    }
}

void QK_ContentAdvisor::addContent(QK_ContentPushed& content)
{
    // Equality includes m_actionRelated, so the same song and mode from two different choices are
    // two suggestions. No limit is applied here; MAX_CONTENT acts through the pass count in
    // buildContent.
    for (const QK_ContentPushed& existing : m_contentPushed)
        if (existing == content)
            return;
    m_contentPushed.push_back(content);
}

// ---------------------------------------------------------------- picking

void QK_ContentAdvisor::processRandomQuery(QK_SongDatabaseEntryRefPtrList& list, SongGameMode mode, int coachCount,
                                           int difficulty)
{
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!songs)
    {
        list.clear();
        return;
    }
    QK_SongDatabase::DatabaseQueryDesc query;
    query.m_gameModeStatus = SGM_Status_Available;
    // One bit per mode: a mode of value 3 asks for 1 << 3, or 8. SongGameMode_Max sets all 32
    // bits, so no mode is left out.
    query.m_gameModesFlags = mode == SongGameMode_Max ? 0xFFFFFFFFu : 1u << u32(mode);
    query.m_nbCoach = coachCount;
    query.m_difficulty = difficulty;
    songs->fillSongEntryListEx(list, query);
    filterSongList(list);
}

void QK_ContentAdvisor::filterSongList(QK_SongDatabaseEntryRefPtrList& list)
{
    // Goes from the end because removeAtUnordered fills slot i with the last song, which this walk
    // has already judged.
    for (u32 i = list.size(); i-- > 0 && !list.empty();)
    {
        QK_SongDatabaseEntry* entry = list[i];
        bool pushed = isSongEntryPushed(entry, 0, SongGameMode_Max) != 0;
        if (!pushed && entry && entry->hasAlbums())
            for (QK_SongDatabaseEntry* album : entry->m_albums)
                if (isSongEntryPushed(album, 0, SongGameMode_Max))
                {
                    pushed = true;
                    break;
                }
        if (pushed)
            list.removeAtUnordered(i);
    }
}

void QK_ContentAdvisor::buildPlayedMapCount()
{
    // Emptied before the database test, so without a song database getRandomPlayedMap finds no
    // song instead of drawing from old counts.
    m_playedMapCount.clear();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!songs)
        return;
    QK_SongDatabase::DatabaseQueryDesc query;
    query.m_gameModesFlags = 0xFFFFFFFFu;
    query.m_gameModesSubFlags = 0;
    query.m_gameModeStatus = SGM_Status_Available;
    QK_SongDatabaseEntryRefPtrList list;
    songs->fillSongEntryListEx(list, query);
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    for (QK_SongDatabaseEntry* entry : list)
    {
        const u64 id = QK_ContentAdvisorImpl::uniqueIdOf(entry);
        // Songs with no plays are stored with 0, as are all songs when there are no statistics, so
        // they can still be drawn.
        m_playedMapCount[id] = stats ? stats->getPlayedSongNumber(id) : 0u;
    }
}

QK_SongDatabaseEntry* QK_ContentAdvisor::getRandomPlayedMap(int mostPlayed)
{
    // The map walks its ids in ascending order.
    std::vector<std::pair<u64, u32>> counts;
    counts.reserve(m_playedMapCount.size());
    for (const auto& played : m_playedMapCount)
        counts.emplace_back(played.first, played.second);
    // Suggested songs are taken out of the local copy, and m_playedMapCount stays whole for the
    // next draw. An id occurs once in the map, so the search can stop at its first hit, before the
    // erased iterator is used again.
    for (const QK_ContentPushed& content : m_contentPushed)
    {
        if (!content.m_songEntry)
            continue;
        const u64 id = QK_ContentAdvisorImpl::uniqueIdOf(content.m_songEntry);
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->first == id)
            {
                counts.erase(it);
                break;
            }
    }
    // A stable sort keeps songs with equal counts in id order, so the same counts and the same
    // random index give the same song.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const std::pair<u64, u32>& a, const std::pair<u64, u32>& b) { return a.second < b.second; });
    const u32 size = u32(counts.size());
    if (size == 0)
        return nullptr;
    u32 index = 0;
    if (size > 1)
    {
        Seeder& seeder = Seeder::getSharedSeeder();
        // With 5 songs the most-played draw has bounds 2 to 4 and the least-played one 0 to 1, so
        // the middle song belongs to the upper half. A lone song skips the draw, as size / 2 - 1
        // would wrap around.
        index = mostPlayed ? seeder.GetU32(size / 2, size - 1) : seeder.GetU32(0, size / 2 - 1);
    }
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    return songs ? songs->getSongEntry(counts[index].first, SongGameMode_Max, SongVersion_Any) : nullptr;
}

SongGameMode QK_ContentAdvisor::pickRandomGameMode(QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    if (!desc)
        return SongGameMode_Max;
    SongGameMode modes[SongGameMode_Max];
    u32 count = 0;
    // A mode needs both a description in the song and a status of at least SGM_Status_Available,
    // so the test relies on the order of the status values.
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        if (desc->getGameModeDesc(SongGameMode(mode)) &&
            entry->getGameModeStatus(SongGameMode(mode)) >= SGM_Status_Available)
            modes[count++] = SongGameMode(mode);
    // No available mode: nothing to draw from.
    if (count == 0)
        return SongGameMode_Max;
    return modes[Seeder::getSharedSeeder().GetU32(0, count - 1)];
}

// ---------------------------------------------------------------- save record

int QK_ContentAdvisor::onSaving(ArchiveMemory* archive)
{
    // The order of these calls is the record format. m_korvelPushed comes last because a version 1
    // record ends before it, which lets onLoading read both versions with one loop.
    u32 version = RECORD_VERSION;
    archive->serialize(version);
    archive->serialize(m_ftueSingleAlreadyPassed);
    archive->serialize(m_ftueDuoAlreadyPassed);
    archive->serialize(m_ftueMultiAlreadyPassed);
    archive->serialize(m_korvelPushed);
    return archive->hasError() ? 0 : 1;
}

int QK_ContentAdvisor::onLoading(ArchiveMemory* archive)
{
    u32 version = 0;
    archive->serialize(version);
    if (archive->hasError() || version > RECORD_VERSION)
    {
        QAN_LOG_WARNING("content advisor: record of version %u refused", version);
        return 0;
    }
    // Read into copies so that a short record changes no field. They start from the current
    // values, so a flag the record lacks keeps what the advisor holds.
    int flags[4] = {m_ftueSingleAlreadyPassed, m_ftueDuoAlreadyPassed, m_ftueMultiAlreadyPassed, m_korvelPushed};
    // Version 2 carries four flags and version 1 three, leaving m_korvelPushed as it was. Version
    // 0 carries none and is accepted without changing a flag.
    const u32 count = version >= 2 ? 4 : version == 1 ? 3 : 0;
    for (u32 i = 0; i < count; ++i)
        archive->serialize(flags[i]);
    if (archive->hasError())
    {
        QAN_LOG_WARNING("content advisor: short record of version %u refused", version);
        return 0;
    }
    m_ftueSingleAlreadyPassed = flags[0];
    m_ftueDuoAlreadyPassed = flags[1];
    m_ftueMultiAlreadyPassed = flags[2];
    m_korvelPushed = flags[3];
    QAN_LOG_INFO("content advisor: record of version %u loaded; welcome %d, first time %d %d %d", version,
                 m_korvelPushed, m_ftueSingleAlreadyPassed, m_ftueDuoAlreadyPassed, m_ftueMultiAlreadyPassed);
    return 1;
}

} // namespace QAN
