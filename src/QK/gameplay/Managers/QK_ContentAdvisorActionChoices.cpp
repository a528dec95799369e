// The content advisor's action choices and the chains init builds of them.
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{

// A null entry gives false too, so callers can pass in a failed lookup as it is.
bool usable(const QK_SongDatabaseEntry* entry)
{
    return entry && entry->m_songDesc;
}

} // namespace

// Pushes the song with this choice as its source, then locks the choice. The entry is not checked
// here: callers bring one that already passed usable.
int QK_ContentAdvisor::QK_ActionChoice::suggest(QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    QK_ContentPushed content(entry, mode, 0, BUTTONID_INVALID, this);
    if (QK_ContentAdvisor* advisor = QK_ContentAdvisor::s_instance)
        advisor->addContent(content);
    m_isLocked = 1;
    return 1;
}

// Draws once and does not search further: if the drawn entry has no description the result is
// null, even when others in the list have one. Callers then return 0 without locking, so a later
// call can draw again.
QK_SongDatabaseEntry* QK_ContentAdvisor::QK_ActionChoice::pickFrom(const QK_SongDatabaseEntryRefPtrList& list)
{
    // Must come before the draw, since size() - 1 is no valid index for an empty list. With three
    // entries the bounds are 0 and 2.
    if (list.empty())
        return nullptr;
    QK_SongDatabaseEntry* entry = list[Seeder::getSharedSeeder().GetU32(0, list.size() - 1)];
    return usable(entry) ? entry : nullptr;
}

// Finds a song by query or by play count, settles the mode, then hands both to suggest. A failure
// on the way returns 0 and leaves the choice unlocked.
int QK_ContentAdvisor::QK_RandomSongChoice::processAction()
{
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::s_instance;
    if (m_isLocked || !advisor)
        return 0;
    QK_SongDatabaseEntry* entry = nullptr;
    if (m_randomType == RANDOMSONG_TYPE_NOTYPE)
    {
        QK_SongDatabaseEntryRefPtrList list;
        advisor->processRandomQuery(list, m_songGameMode, m_songCoachNum, m_songDifficulty);
        entry = pickFrom(list);
    }
    else if (m_randomType == RANDOMSONG_TYPE_MOSTPLAYED || m_randomType == RANDOMSONG_TYPE_LESSPLAYED)
        entry = advisor->getRandomPlayedMap(m_randomType == RANDOMSONG_TYPE_MOSTPLAYED ? 1 : 0);
    // Also catches the random types that neither branch handles, for which entry is still null.
    if (!usable(entry))
        return 0;
    // SongGameMode_Max means that the choice asks for no mode of its own, so the advisor picks one
    // for this entry. A choice built with Sweat keeps Sweat.
    const SongGameMode mode = m_songGameMode == SongGameMode_Max ? advisor->pickRandomGameMode(entry) : m_songGameMode;
    // A song without an available mode cannot be pushed: try again later.
    if (mode == SongGameMode_Max)
        return 0;
    return suggest(entry, mode);
}

// Suggests one named song, in Classic mode. The failures differ: an empty name can never succeed,
// so the choice locks itself, while a missing database or song leaves it open for another try.
int QK_ContentAdvisor::QK_ForcedSongChoice::processAction()
{
    if (m_isLocked)
        return 0;
    if (m_mapName.isEmpty())
    {
        m_isLocked = 1;
        return 0;
    }
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(m_mapName, SongGameMode_Max, SongVersion_Any, -1) : nullptr;
    return usable(entry) ? suggest(entry, SongGameMode_Classic) : 0;
}

int QK_ContentAdvisor::QK_FreeUnlockChoice::processAction()
{
    // Gives up at once: the chain goes on with its next choice.
    m_isLocked = 1;
    return 0;
}

// Pushes a button instead of a song, so the content has no entry and its mode is SongGameMode_Max.
// Other button choices answer 0 without locking.
int QK_ContentAdvisor::QK_ButtonChoice::processAction()
{
    if (m_isLocked || m_buttonChoice != BUTTONCHOICE_GVX_QKTV)
        return 0;
    QK_ContentPushed content(nullptr, SongGameMode_Max, 0, BUTTONID_GVX, this);
    if (QK_ContentAdvisor* advisor = QK_ContentAdvisor::s_instance)
        advisor->addContent(content);
    m_isLocked = 1;
    return 1;
}

// The mode is drawn before the query, so the list is asked for the same mode that suggest pushes.
// A failed try does not lock, and the next one draws the mode afresh.
int QK_ContentAdvisor::QK_RandomTwoGameModesChoice::processAction()
{
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::s_instance;
    if (m_isLocked || !advisor)
        return 0;
    const SongGameMode mode = Seeder::getSharedSeeder().GetU32(0, 1) == 0 ? m_songGameMode2 : m_songGameMode1;
    QK_SongDatabaseEntryRefPtrList list;
    advisor->processRandomQuery(list, mode, 0, 0);
    QK_SongDatabaseEntry* entry = pickFrom(list);
    return entry ? suggest(entry, mode) : 0;
}

// Works from the advisor's player count. With m_onGameMode set, one player gets the button and two
// or more get a Party Master or Battle song; without it, the song is chosen by coach count. A
// count of zero or less returns 0 without locking, so a later call can still succeed.
int QK_ContentAdvisor::QK_NbPlayersConditionnedChoice::processAction()
{
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::s_instance;
    if (m_isLocked || !advisor)
        return 0;
    const int n = advisor->m_nbPlayers;
    QK_SongDatabaseEntryRefPtrList list;
    if (m_onGameMode)
    {
        if (n == 1)
        {
            QK_ContentPushed content(nullptr, SongGameMode_Max, 0, BUTTONID_GVX, this);
            advisor->addContent(content);
            m_isLocked = 1;
            return 1;
        }
        if (n <= 1)
            return 0;
        const SongGameMode mode =
                Seeder::getSharedSeeder().GetU32(0, 1) == 0 ? SongGameMode_PartyMaster : SongGameMode_Battle;
        advisor->processRandomQuery(list, mode, 0, 0);
        QK_SongDatabaseEntry* entry = pickFrom(list);
        return entry ? suggest(entry, mode) : 0;
    }
    if (n == 1)
    {
        // One player: no song by coach count to suggest.
        m_isLocked = 1;
        return 0;
    }
    if (n < 2)
        return 0;
    // Two players ask for two coaches, three or more ask for four. The query leaves the mode open,
    // but the song is suggested in Classic.
    advisor->processRandomQuery(list, SongGameMode_Max, n == 2 ? 2 : 4, 0);
    QK_SongDatabaseEntry* entry = pickFrom(list);
    return entry ? suggest(entry, SongGameMode_Classic) : 0;
}

// ---------------------------------------------------------------- chains

void QK_ContentAdvisor::init()
{
    clear();
    const auto song = [](ActionChain& chain, int rebuild, ERandomSongType type, SongGameMode mode, int coaches,
                         int difficulty) {
        chain.push_back(new (MemoryId::mId_GameplayMisc)
                                QK_RandomSongChoice(ACTIONTYPE_RANDOMSONG, rebuild, type, mode, coaches, difficulty));
    };
    // Each choice locks after its own suggestion, so several less played songs need as many
    // separate objects.
    const auto lessPlayed = [&song](ActionChain& chain, u32 count) {
        for (u32 i = 0; i < count; ++i)
            song(chain, 0, RANDOMSONG_TYPE_LESSPLAYED, SongGameMode_Max, 0, 0);
    };
    const auto freeUnlock = [](ActionChain& chain, ERandomSongType type, EFreeUnlockType unlock) {
        chain.push_back(new (MemoryId::mId_GameplayMisc) QK_FreeUnlockChoice(ACTIONTYPE_FREEUNLOCK, 0, type, unlock));
    };
    const auto byPlayers = [](ActionChain& chain, int onGameMode) {
        chain.push_back(new (MemoryId::mId_GameplayMisc)
                                QK_NbPlayersConditionnedChoice(ACTIONTYPE_RANDOMSONG, 1, onGameMode));
    };

    m_actionChainFTUEKorvel.push_back(new (MemoryId::mId_GameplayMisc)
                                              QK_ForcedSongChoice(ACTIONTYPE_RANDOMSONG, 0, "Korvel"));

    m_actionChainFTUESingle.push_back(new (MemoryId::mId_GameplayMisc)
                                              QK_ButtonChoice(ACTIONTYPE_RANDOMBUTTON, 1, BUTTONCHOICE_GVX_QKTV));

    m_actionChainFTUEDuo.push_back(new (MemoryId::mId_GameplayMisc) QK_RandomTwoGameModesChoice(
            ACTIONTYPE_RANDOMSONG, 1, SongGameMode_Battle, SongGameMode_PartyMaster));
    song(m_actionChainFTUEDuo, 1, RANDOMSONG_TYPE_NOTYPE, SongGameMode_Max, 2, 0);

    song(m_actionChainFTUEMulti, 1, RANDOMSONG_TYPE_NOTYPE, SongGameMode_PartyMaster, 0, 0);
    song(m_actionChainFTUEMulti, 1, RANDOMSONG_TYPE_NOTYPE, SongGameMode_Max, 4, 0);

    freeUnlock(m_actionChainClusterInactive, RANDOMSONG_TYPE_MOSTPLAYED, FREEUNLOCK_NOTYPE);
    lessPlayed(m_actionChainClusterInactive, 3);

    freeUnlock(m_actionChainDropper, RANDOMSONG_TYPE_MOSTPLAYED, FREEUNLOCK_NOTYPE);
    byPlayers(m_actionChainDropper, 0);
    for (u32 i = 0; i < 3; ++i)
        song(m_actionChainDropper, 0, RANDOMSONG_TYPE_MOSTPLAYED, SongGameMode_Max, 0, 0);

    freeUnlock(m_actionChainControlGroup, RANDOMSONG_TYPE_NOTYPE, FREEUNLOCK_NOTYPE);
    lessPlayed(m_actionChainControlGroup, 4);

    song(m_actionChainSweater, 0, RANDOMSONG_TYPE_NOTYPE, SongGameMode_Sweat, 0, 0);
    // The pair complete each other: for two players the first suggests a Party Master or Battle
    // song, the second a two-coach song in Classic. For one player the first pushes the button and
    // the second locks without pushing.
    byPlayers(m_actionChainSweater, 1);
    byPlayers(m_actionChainSweater, 0);
    freeUnlock(m_actionChainSweater, RANDOMSONG_TYPE_NOTYPE, FREEUNLOCK_SWEAT);
    lessPlayed(m_actionChainSweater, 3);

    byPlayers(m_actionChainComplete, 1);
    song(m_actionChainComplete, 0, RANDOMSONG_TYPE_NOTYPE, SongGameMode_Sweat, 0, 0);
    byPlayers(m_actionChainComplete, 0);
    freeUnlock(m_actionChainComplete, RANDOMSONG_TYPE_NOTYPE, FREEUNLOCK_SWEAT);
    lessPlayed(m_actionChainComplete, 3);

    byPlayers(m_actionChainPerformer, 1);
    // The last argument is the difficulty for the query: 4 here, 0 in the other chains.
    song(m_actionChainPerformer, 0, RANDOMSONG_TYPE_NOTYPE, SongGameMode_Classic, 0, 4);
    byPlayers(m_actionChainPerformer, 0);
    freeUnlock(m_actionChainPerformer, RANDOMSONG_TYPE_NOTYPE, FREEUNLOCK_EXTREME);
    lessPlayed(m_actionChainPerformer, 3);

    freeUnlock(m_actionChainCasual, RANDOMSONG_TYPE_NOTYPE, FREEUNLOCK_NOTSWEAT);
    byPlayers(m_actionChainCasual, 1);
    lessPlayed(m_actionChainCasual, 3);
}

} // namespace QAN
