/*
 * Collects what happens in menus, songs, workouts, battles, the online mode, the shop and the
 * video channel, and sends it as tracking tags. The process methods are told of an event and
 * change counters, timers and fields in the shared tag collection; the send methods add the common
 * header and the remaining values and hand the tag over. Much of the state outlives one event: the
 * player recap supplies header values, popups wait until their outcome is known, and launch or
 * access modes stay until replaced. A song runs through map start, level start or pause, level
 * end, score recap and map end, in that order.
 */
#include "online/tracking/QK_TrackingManager.h"

#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_QKTVActivityTracker.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_NumStars.h"
#include "core/archive/Versioning.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/AdaptersInterfaces/UnlockAdapter.h"
#include "engine/file/BundleManager.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace QAN
{

namespace
{

// Without a modules manager this answers EGameModule_Max, so tests for a real module through
// moduleIs fail quietly and callers need no null check of their own.
EGameModule currentModule()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? modules->getCurrentGameModule() : EGameModule_Max;
}

bool moduleIs(EGameModule module)
{
    return currentModule() == module;
}

// A missing sweat manager counts as no workout, so the callers that only need a yes or no can skip
// the pointer test.
bool sweatSession()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return sweat && sweat->isActive();
}

bool inGame(const QK_Player& player)
{
    return player.m_state == QK_Player::PLAYER_INGAME;
}

u32 playersInGame(const QK_GameManager& game)
{
    return game.getPlayerCountByState(QK_Player::PLAYER_INGAME);
}

String8 decimal(s64 value)
{
    // 24 characters hold the longest 64-bit value: a sign, 19 digits and the terminator make 21.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return String8(text);
}

// The song's main song: itself without albums, its album with one, a battle
// with more.
String8 mainSong(const QK_SongDatabaseEntry& song)
{
    // A song without a descriptor gives an empty string, which stays distinct from the "BATTLE"
    // answer for several albums.
    const QK_SongDescTemplate* desc = song.getDescriptor();
    if (!desc)
        return String8();
    if (desc->m_relatedAlbums.empty())
        return desc->getMapName();
    if (desc->m_relatedAlbums.size() == 1)
        return desc->m_relatedAlbums[0];
    return String8("BATTLE");
}

// Turns the wanted song count of a workout into its reported label. The prefix goes before the
// number, so a count of 6 gives "20" with an empty prefix and "SW20" with "SW". Counts without a
// case return the text in other unchanged, without the prefix, which lets each caller choose its
// own fallback.
String8 wantedSongsText(u32 wanted, const char* prefix, const char* other)
{
    switch (wanted)
    {
    case 3: return String8(prefix) + "10";
    case 6: return String8(prefix) + "20";
    case 10: return String8(prefix) + "40";
    default: return String8(other);
    }
}

SongGameMode productMode(const QK_ShopProduct& product)
{
    return SongGameMode(product.m_songGameMode);
}

} // namespace

QK_TrackingManager::QK_TrackingManager()
{
    // Popups start from their reset state, because sendPopupIfOwed reads the waiting flag of any
    // of them and may do so before a popup was ever shown.
    for (QK_TrackingPopup& popup : m_trackingPopups)
        popup.reset();
}

// Writes the fields shared by the tags: the SKU from the song database, and the session order and
// two times copied from the player recap as they stand at this moment. Call it right before
// sending, or the times will be stale. It uses tags() without a test, so the caller must already
// know that the collection exists. The recap itself does not go through here, since it is the
// source of these values.
template <typename Tag>
void QK_TrackingManager::fillHeader(Tag& tag)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    tag.m_SKU->setValue(songs ? songs->getSkuName() : String8());
    QK_TrackingTag_PLAYER_RECAP& recap = tags()->tagPlayerRecap;
    tag.m_SESSIONORDERID->setValue(recap.m_SESSIONORDERID->getValue());
    tag.m_TPLAY->setValue(recap.m_TPLAY->getValue());
    tag.m_TDANCE->setValue(recap.m_TDANCE->getValue());
}

// Samples the players on each call. Whether a song is being danced is read from the level timer,
// so startGameplayTimers and stopGameplayTimers indirectly switch the players' watches too. With
// no tag collection or no game manager nothing is sampled.
void QK_TrackingManager::update()
{
    QK_TrackingTagsCollection* all = tags();
    QK_GameManager* game = QK_GameManager::getptr();
    if (!all || !game)
        return;
    QK_TrackingTag_LEVEL_STOP& level = all->tagLevelStop;
    const bool dancing = level.m_TIME->isRunning();
    const bool sweat = sweatSession();
    const s32 count = s32(playersInGame(*game));
    // Keeps the highest number of simultaneous players seen during the song. If two start, a third
    // joins and one leaves, the value stays 3; processScoreRecap reports the number present at the
    // end separately.
    if (dancing && count > level.m_NBPLAYER->getValue())
        level.m_NBPLAYER->setValue(count);
    // The same kind of maximum for the workout. It does not ask whether a song is running, so
    // players present between two songs of the workout count as well.
    if (sweat && count > all->tagSweatStop.m_MAXNUMPLAYERS->getValue())
        all->tagSweatStop.m_MAXNUMPLAYERS->setValue(count);

    // The game may hold more players than the arrays here have places for, so the index is capped
    // at PLAYER_COUNT before it reaches m_playersActivity.
    const u32 players = game->getPlayerCount() < PLAYER_COUNT ? game->getPlayerCount() : PLAYER_COUNT;
    for (u32 i = 0; i < players; ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        QK_Dancercard* card = game->getDancercard(player.m_dancercardID);
        // The watches are started again on every call while the player dances, so this relies on a
        // start that leaves a running watch going. A player who drops out of the game state has
        // his watches stopped on the next call, and they go on from there if he returns.
        if (dancing && inGame(player))
        {
            m_playersActivity[i].start();
            if (card)
            {
                card->m_totalTimePlayed.start();
                if (sweat)
                    card->m_totalTimePlayedInSweat.start();
            }
        }
        else
        {
            m_playersActivity[i].stop();
            if (card)
            {
                card->m_totalTimePlayed.stop();
                card->m_totalTimePlayedInSweat.stop();
            }
        }
    }
}

// ---------------------------------------------------------------- menus

void QK_TrackingManager::processCoverFlowEnter()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    // Browsing time is not counted when the list is opened from the video channel, whose time is
    // measured by m_TQKTV.
    if (!moduleIs(EGameModule_QKTV))
        all->tagPlayerRecap.m_TCOV->startTimer();
    // Both marks describe how the coming song gets picked: m_RECO is written by
    // processCoverValidate and m_HL by processPreLobbyCoverValidate. Clearing them here keeps the
    // previous choice from being reported with the next song.
    all->tagLevelStop.m_HL->reset();
    all->tagLevelStop.m_RECO->reset();
    if (QK_QKTVActivityTracker* activity = QK_QKTVActivityTracker::getptr())
        activity->resetQktvActivity();
}

void QK_TrackingManager::processCoverFlowLeave()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagPlayerRecap.m_TCOV->stopTimer();
}

void QK_TrackingManager::processShopcutActivation()
{
    // The shop is about to be opened by another route, so popups accepted earlier are dropped.
    // Otherwise sendShopAction could credit a later purchase to them, or processShopLeave could
    // report them as unfinished.
    m_trackingPopups[Popup_FreeMashup].reset();
    m_trackingPopups[Popup_DayOneDLC].reset();
    // Stays in force for the whole visit and beyond, until another route into the shop replaces
    // it; the shop start, action and exit tags all report it.
    m_shopLaunchMeth = ETrackingShopLaunchMeth_ShopCut;
}

void QK_TrackingManager::processCoverValidate(int flag)
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagLevelStop.m_RECO->setValue(flag);
}

void QK_TrackingManager::processPreLobbyShopAction()
{
    m_trackingPopups[Popup_FreeMashup].reset();
    m_trackingPopups[Popup_DayOneDLC].reset();
    m_shopLaunchMeth = ETrackingShopLaunchMeth_PreLobby;
}

void QK_TrackingManager::processPreLobbyCoverValidate(int flag)
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagLevelStop.m_HL->setValue(flag);
}

// Opens a fresh round of first changes: with the marks back at 0, each player can again raise the
// avatar and dancer card counters once.
void QK_TrackingManager::processLobbyEnter()
{
    for (u32 i = 0; i < PLAYER_COUNT; ++i)
    {
        m_lobbyPlayersAvatarChanges[i] = 0;
        m_lobbyPlayersDancerCardChanges[i] = 0;
    }
    if (QK_TrackingTagsCollection* all = tags())
    {
        all->tagLevelStop.m_AVC->reset();
        all->tagLevelStop.m_AVANIM->reset();
    }
}

// A player's first change of the kind in this lobby counts; his others do not.
static void countFirstChange(int (&changed)[QK_TrackingManager::PLAYER_COUNT], u32 player,
                             TrackingTagAttrib_Int32* counter)
{
    // The mark is set only when a counter exists to be raised. A change made without a tag
    // collection therefore leaves the player unmarked, and a later change in the same lobby can
    // still count. The mark is per player: two changes by player 0 and one by player 1 add 2.
    if (player >= QK_TrackingManager::PLAYER_COUNT || changed[player] || !counter)
        return;
    changed[player] = 1;
    *counter += 1;
}

void QK_TrackingManager::processLobbyAvatarChange(u32 player)
{
    QK_TrackingTagsCollection* all = tags();
    countFirstChange(m_lobbyPlayersAvatarChanges, player, all ? all->tagLevelStop.m_AVC : nullptr);
}

void QK_TrackingManager::processLobbyDancerCardChange(u32 player)
{
    QK_TrackingTagsCollection* all = tags();
    countFirstChange(m_lobbyPlayersDancerCardChanges, player, all ? all->tagLevelStop.m_DCC : nullptr);
}

void QK_TrackingManager::processAvatarLaunchAnim()
{
    // This member counts every call, with or without tags; the tag's counter is the one restarted
    // by processLobbyEnter.
    ++m_avatarLaunchAnimCount;
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagLevelStop.m_AVANIM += 1;
}

// ---------------------------------------------------------------- a song

void QK_TrackingManager::processMapStart()
{
    ++m_mapStartCount;
    m_levelRunning = true;
    // The attract mode's songs are nobody's play: nothing counts or times
    // them (its end is skipped the same way).
    if (moduleIs(EGameModule_GP_AttractMode))
        return;
    // Without tags there is nothing to count, but the level start still has to run, because
    // startGameplayTimers also drives the offline clustering, which does not depend on the tags.
    QK_TrackingTagsCollection* all = tags();
    if (!all)
    {
        processLevelStart();
        return;
    }
    QK_TrackingTag_PLAYER_RECAP& recap = all->tagPlayerRecap;
    QK_TrackingTag_LEVEL_STOP& level = all->tagLevelStop;
    const QK_GameManager* game = QK_GameManager::getptr();
    // Only songs for 1, 2, 4 or 6 coaches have a counter here. Other numbers, and a song without a
    // descriptor, still count in m_NBSONGS below.
    if (const QK_SongDatabaseEntry* song = game ? game->getCurrentSongEntry() : nullptr)
        if (const QK_SongDescTemplate* desc = song->getDescriptor())
            switch (desc->m_nbCoach)
            {
            case 1: *recap.m_NUSO += 1; break;
            case 2: *recap.m_NUDU += 1; break;
            case 4: *recap.m_NUQUA += 1; break;
            case 6: *recap.m_NU6O += 1; break;
            default: break;
            }
    // Clearing the player maximum and the level time before the clocks start keeps the previous
    // song out of this one's figures.
    level.m_NBPLAYER->reset();
    level.m_TIME->reset();
    *recap.m_NBSONGS += 1;
    if (sweatSession())
        *recap.m_SWSONGS += 1;
    // This adds up over successive songs of the online mode; processGVXLeave clears it by
    // resetting the whole level tag.
    if (moduleIs(EGameModule_GP_Gavelox))
        *level.m_GVXSONGNB += 1;
    // These watches are divided by the song's length in processScoreRecap, so they have to start
    // from zero together with m_TIME.
    for (StopWatch& activity : m_playersActivity)
        activity.reset();
    // This has to follow the counters above. startGameplayTimers starts a "time before first use"
    // timer only while its counter is 0, so for a first solo song m_NUSO is already 1 and the
    // song's own time is not added to m_TBSO.
    processLevelStart();
}

// Serves both the beginning of a song and the return from a pause: it ends the pause timer and
// starts the gameplay clocks without resetting them, so the time danced before the pause is kept.
void QK_TrackingManager::processLevelStart()
{
    m_levelPaused = false;
    if (QK_TrackingTagsCollection* all = tags())
        all->tagPlayerRecap.m_TPAUSE->stopTimer();
    startGameplayTimers();
}

// Moves the clock from dancing to pausing: m_TPAUSE runs while the gameplay timers stand still, so
// a pause does not lengthen the song or lower a player's activity share. processLevelStart does
// the reverse.
void QK_TrackingManager::processLevelPause()
{
    m_levelPaused = true;
    ++m_levelPauseCount;
    QK_TrackingTagsCollection* all = tags();
    if (all)
        all->tagPlayerRecap.m_TPAUSE->startTimer();
    stopGameplayTimers();
    if (all && moduleIs(EGameModule_GP_Gavelox))
        *all->tagLevelStop.m_GVXNBPAUSE += 1;
}

void QK_TrackingManager::processLevelEnd()
{
    // The flags are cleared before the attract mode test because processMapStart sets
    // m_levelRunning for those songs as well. Only the timers and the highlighted content are
    // skipped for them, as they were at the start.
    m_levelRunning = false;
    m_levelPaused = false;
    if (moduleIs(EGameModule_GP_AttractMode))
        return;
    stopGameplayTimers();
    fillHighlightedContent();
}

// Closes a song left from the pause menu by running the normal end steps itself, so that a song
// cut short still gives its dancer card and level tags.
void QK_TrackingManager::processLevelPauseQuitOrRestart()
{
    m_levelPaused = false;
    ++m_levelQuitOrRestartCount;
    if (moduleIs(EGameModule_GP_AttractMode))
        return;
    if (moduleIs(EGameModule_GP_Battle))
    {
        // The battle is cut short: no winner is reported.
        const f32 none[2] = {0.0f, 0.0f};
        processBattleEnd(0, none);
    }
    // The order matters: processLevelEnd stops the clocks, processScoreRecap reads them and fills
    // the players' results, and processMapEnd sends those results. Sending first would report
    // values from before this song's recap.
    processLevelEnd();
    processScoreRecap();
    processMapEnd();
}

// Sets going the clocks that apply to the situation at this moment: level time in any case,
// workout and online time only in their modes. It is called at the start of a song and after each
// pause, so the conditions are tested again each time.
void QK_TrackingManager::startGameplayTimers()
{
    if (QK_TrackingTagsCollection* all = tags())
    {
        QK_TrackingTag_PLAYER_RECAP& recap = all->tagPlayerRecap;
        all->tagLevelStop.m_TIME->startTimer();
        if (sweatSession())
        {
            all->tagSweatStop.m_DURATION->startTimer();
            recap.m_SWTDANCE->startTimer();
        }
        // Measures the dancing done before the first unlock. sendShopAction sets the flag when
        // something is unlocked, and from then on this timer is no longer started.
        if (!m_firstUnlockHappened)
            all->tagShopAction.m_UNLOCKDANCETIME->startTimer();
        if (moduleIs(EGameModule_GP_Gavelox))
            recap.m_TGVX->startTimer();
        // Time played before each feature was first used.
        const std::pair<TrackingTagAttrib_Int32*, TrackingTagAttrib_TimeSpan*> before[] = {
            {recap.m_NUSW, recap.m_TBSW},   {recap.m_NUSHOP, recap.m_TBSHOP}, {recap.m_NUGVX, recap.m_TBGVX},
            {recap.m_NUULK, recap.m_TBULK}, {recap.m_NUPUR, recap.m_TBPUR},   {recap.m_NUALT, recap.m_TBALT},
            {recap.m_NUMAS, recap.m_TBMAS}, {recap.m_NUEXT, recap.m_TBEXT},   {recap.m_NUBAT, recap.m_TBBAT},
            {recap.m_NUOSC, recap.m_TBOSC}, {recap.m_NUSO, recap.m_TBSO},     {recap.m_NUDU, recap.m_TBDU},
            {recap.m_NUQUA, recap.m_TBQUA}, {recap.m_NU6O, recap.m_TB6O},     {recap.m_NUPM, recap.m_TBPM},
            {recap.m_NULEAD, recap.m_TBLEAD}};
        for (const auto& [counter, timer] : before)
            if (counter->getValue() == 0)
                timer->startTimer();
    }
    // Kept outside the test on the tags, so the clustering gets its play time even when no
    // tracking collection exists.
    if (QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
        clustering->startTimers();
}

// Stops every timer that startGameplayTimers may have started, without repeating its conditions.
// The module, the workout state or a use counter can have changed since the start, and testing
// them again could leave a timer running.
void QK_TrackingManager::stopGameplayTimers()
{
    if (QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
        clustering->stopTimers();
    if (QK_TrackingTagsCollection* all = tags())
    {
        QK_TrackingTag_PLAYER_RECAP& recap = all->tagPlayerRecap;
        all->tagLevelStop.m_TIME->stopTimer();
        all->tagSweatStop.m_DURATION->stopTimer();
        recap.m_SWTDANCE->stopTimer();
        all->tagShopAction.m_UNLOCKDANCETIME->stopTimer();
        recap.m_TGVX->stopTimer();
        for (TrackingTagAttrib_TimeSpan* timer :
             {recap.m_TBSW, recap.m_TBSHOP, recap.m_TBGVX, recap.m_TBULK, recap.m_TBPUR, recap.m_TBALT, recap.m_TBMAS,
              recap.m_TBEXT, recap.m_TBBAT, recap.m_TBOSC, recap.m_TBSO, recap.m_TBDU, recap.m_TBQUA, recap.m_TB6O,
              recap.m_TBPM, recap.m_TBLEAD})
            timer->stopTimer();
    }
    for (StopWatch& activity : m_playersActivity)
        activity.stop();
}

// Records what the content advisor is pushing at the end of the song, in up to three slots of the
// level tag. The slots are cleared first, so fewer than three items, or no advisor at all, leave
// the remaining slots reset and not filled with older names.
void QK_TrackingManager::fillHighlightedContent()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_LEVEL_STOP& level = all->tagLevelStop;
    TrackingTagAttrib_String8* const slots[] = {level.m_HL1, level.m_HL2, level.m_HL3};
    for (TrackingTagAttrib_String8* slot : slots)
        slot->reset();
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    if (!advisor)
        return;
    // Songs go in before buttons, and that order decides what is dropped. With two songs and both
    // the QKTV and GVX buttons pushed, the slots get the two songs and whichever button the
    // advisor listed first; the fourth item is left out.
    std::vector<String8> items;
    vector<QK_ContentAdvisor::QK_ContentPushed> songs;
    advisor->getSongEntriesPushed(songs);
    for (const QK_ContentAdvisor::QK_ContentPushed& pushed : songs)
        items.push_back(getSongID(pushed.m_songEntry, pushed.m_songGameMode));
    vector<QK_ContentAdvisor::EButtonID> buttons;
    advisor->getButtonsPushed(buttons);
    for (QK_ContentAdvisor::EButtonID button : buttons)
        if (button == QK_ContentAdvisor::BUTTONID_QKTV)
            items.push_back(String8("QKTV"));
        else if (button == QK_ContentAdvisor::BUTTONID_GVX)
            items.push_back(String8("GVX"));
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        slots[i]->setValue(items[i]);
}

// Reduces a player's share of the song to one character. 'A' stands for under 1 percent, 'C' for
// over 99 percent, and a digit for the tenths between them. In a 200 second song, 1 second gives
// 0.05 and 'A', 90 seconds give 4.5 and '4', and 199 seconds give 9.95 and 'C'.
char QK_TrackingManager::getActivityChar(f64 activeSeconds, f64 songSeconds)
{
    // A song of no length (or a broken clock) gives no share at all rather
    // than a division by zero.
    if (!(songSeconds > 0.0))
        return 'A';
    const f64 ratio = 10.0 * activeSeconds / songSeconds;
    // The negated comparison also catches a result that is not a number, which a plain "less than"
    // would let through.
    if (!(ratio >= 0.1))
        return 'A';
    if (ratio > 9.9)
        return 'C';
    // The ratio now lies between 0.1 and 9.9, so its whole part is a single digit and the first
    // character of the text is the full answer.
    char text[32];
    std::snprintf(text, sizeof text, "%d", int(ratio));
    return text[0];
}

// Fills the level and dancer card tags with the players' results without sending them;
// processMapEnd does that. It expects the song's clocks to have been stopped by processLevelEnd,
// since it reads m_TIME and the activity watches.
void QK_TrackingManager::processScoreRecap()
{
    ++m_scoreRecapCount;
    QK_TrackingTagsCollection* all = tags();
    QK_GameManager* game = QK_GameManager::getptr();
    if (!all || !game)
        return;
    QK_TrackingTag_LEVEL_STOP& level = all->tagLevelStop;
    QK_TrackingTag_DANCER_CARD& cards = all->tagDancerCard;
    const QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get();
    // Without a karaoke manager the gain is worked out for a score of 0.
    level.m_MOJOKARA->setValue(
        s32(QK_MojoManager::getMojoGainFromSongScoreRatio(karaoke ? karaoke->getKaraokeSongScore() : 0.0f)));
    if (const QK_MojoManager* mojo = QK_MojoManager::getptr())
    {
        // Both amounts are made signed before the subtraction, so a player who ends with less than
        // he started with gets a negative total: 480 now against 500 at the start gives -20.
        level.m_MOJOREMAIN->setValue(s32(mojo->getCurrentMojoAmount()));
        level.m_MOJOTOT->setValue(s32(mojo->getCurrentMojoAmount()) - s32(mojo->getLastSongStartMojoAmount()));
    }
    level.m_NBPLAYEREND->setValue(s32(playersInGame(*game)));
    level.m_ADVMOVETOT->reset();
    const f64 songSeconds = level.m_TIME->getValue();
    const QK_SweatManager* sweat = QK_SweatManager::getptr();

    QK_TrackingTagAttrib_PlayersI32* const ratings[] = {level.m_ADVMOVEP, level.m_ADVMOVEG, level.m_ADVMOVEO,
                                                         level.m_ADVMOVEF};
    // The loop covers all PLAYER_COUNT places and not just the current players, because places now
    // empty must have their move counts from an earlier song removed.
    const u32 players = game->getPlayerCount() < PLAYER_COUNT ? game->getPlayerCount() : PLAYER_COUNT;
    for (u32 p = 0; p < PLAYER_COUNT; ++p)
    {
        // The game is asked only for indexes it has. A place past its player count and a player
        // who is not in the game are then treated alike.
        const QK_Player* player = p < players ? &game->getPlayerByIndex(p) : nullptr;
        if (!player || !inGame(*player))
        {
            for (QK_TrackingTagAttrib_PlayersI32* rating : ratings)
                rating->resetPlayerValue(p);
            continue;
        }
        int total = 0;
        for (QK_TrackingTagAttrib_PlayersI32* rating : ratings)
        {
            // A rating the player never received is written as 0, so his four ratings are complete
            // and the sum reads defined values. With 10, 5, nothing and 2, the third becomes 0 and
            // the total is 17.
            if (!rating->isPlayerSet(p))
                rating->setPlayerValue(p, 0);
            total += rating->getPlayerValue(p);
        }
        level.m_ADVMOVETOT->setPlayerValue(p, total);
        // The song score is a ratio here; it is scaled to full song points and cut to a whole
        // number, while the stars below are computed from the unscaled ratio.
        level.m_ADVSCORE->setPlayerValue(p, int(player->m_songScore * f32(QK_KaraokeScoringManager::FULL_SONG_POINTS)));
        level.m_ADVSTAR->setPlayerValue(p, int(getNumStars(player->m_songScore)));
        level.m_ADVSWCAL->setPlayerValue(p, sweat ? int(sweat->getEnergyTotal(player->m_playerId)) : 0);
        level.m_ADVACTIVE->setPlayerValue(p, getActivityChar(m_playersActivity[p].getSeconds(), songSeconds));

        QK_Dancercard* card = game->getDancercard(player->m_dancercardID);
        // From here on the values come from the dancer card. A player without one keeps the
        // results already written above and gets none of the card fields.
        if (!card)
            continue;
        const int avatar = int(card->getAvatarUniqueID());
        // A default card is reported as "D" and not by its number, and the same text goes into
        // both tags so that they can be matched. The gender, age and country below use "D" in the
        // same way when they are empty.
        const String8 cardId =
            game->isDancercardDefault(card->m_uniqueID) ? String8("D") : decimal(card->m_uniqueID);
        level.m_ADVAV->setPlayerValue(p, avatar);
        cards.m_ADVAV->setPlayerValue(p, avatar);
        level.m_ADVDCARD->setPlayerValue(p, cardId);
        cards.m_ADVDCARD->setPlayerValue(p, cardId);
        cards.m_ADVNBSONGS->setPlayerValue(p, int(card->m_totalSongsStartedNoSweat));
        cards.m_ADVNBSTARS->setPlayerValue(p, int(card->m_totalStarsEarnedNoSweat));
        cards.m_ADVNBSWEATCOMP->setPlayerValue(p, int(card->m_sweatProgramsCompleted));
        cards.m_ADVTIMEDANCE->setPlayerValue(p, int(card->m_totalTimePlayed.getSeconds()));
        cards.m_ADVTIMESWEAT->setPlayerValue(p, int(card->m_totalTimePlayedInSweat.getSeconds()));
        cards.m_ADVSEX->setPlayerValue(p, card->m_gender.isEmpty()                      ? String8("D")
                                          : card->m_gender == QK_Dancercard::GENDER_BOY ? String8("M")
                                                                                        : String8("F"));
        cards.m_ADVAGE->setPlayerValue(p, card->m_ageBracket.isEmpty() ? String8("D") : card->m_ageBracket);
        cards.m_ADVCOUNTRY->setPlayerValue(p, card->m_countryCode.isEmpty() ? String8("D") : card->m_countryCode);
    }
}

// Sends what processScoreRecap has filled, so the recap must have run for this song first.
void QK_TrackingManager::processMapEnd()
{
    ++m_mapEndCount;
    sendDancerCard();
    sendLevelStop();
}

// ---------------------------------------------------------------- fitness

void QK_TrackingManager::processSweatPlaylistEnter()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_SWEAT_STOP& tag = all->tagSweatStop;
    if (const QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        // The fallback text is empty so that an unlisted song count can be recognised; in that
        // case the schedule field keeps what it had. Counts of 3, 6 and 10 are written as "10",
        // "20" and "40".
        const String8 schedule = wantedSongsText(sweat->getWantedSongCount(), "", "");
        if (!schedule.isEmpty())
            tag.m_SCHEDULE->setValue(schedule);
    }
    tag.m_PLAYLIST->setValue(String8("DEFAULT"));
    tag.m_ISCOMPLETE->setValue(String8("N"));
}

void QK_TrackingManager::processSweatPlaylistReshuffle()
{
    // Replaces the "DEFAULT" set on entering, or an earlier "CUSTOM". The field holds one word, so
    // the last change to the playlist is the one reported.
    if (QK_TrackingTagsCollection* all = tags())
        all->tagSweatStop.m_PLAYLIST->setValue(String8("RESHUFFLE"));
}

void QK_TrackingManager::processSweatPlaylistCustomize()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagSweatStop.m_PLAYLIST->setValue(String8("CUSTOM"));
}

void QK_TrackingManager::processSweatProgramStart()
{
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagPlayerRecap.m_SWLAUNCH += 1;
}

// Reached when the program is done. The completion mark is set before sendSweatStop, because the
// tag would otherwise go out with the "N" from processSweatPlaylistEnter.
void QK_TrackingManager::processSweatProgramEnd()
{
    if (QK_TrackingTagsCollection* all = tags())
    {
        *all->tagPlayerRecap.m_SWCOMP += 1;
        all->tagSweatStop.m_ISCOMPLETE->setValue(String8("Y"));
    }
    sendSweatStop();
}

// Free mode has no fixed length to complete, hence "NA". The song slots are cleared here because
// sendSweatStop fills them only for a playlist, and an earlier program's songs would otherwise be
// sent along.
void QK_TrackingManager::processSweatFreeModeStart()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_SWEAT_STOP& tag = all->tagSweatStop;
    tag.m_SCHEDULE->setValue(String8("FREE"));
    tag.m_ISCOMPLETE->setValue(String8("NA"));
    for (TrackingTagAttrib_String8* song : {tag.m_SONG1, tag.m_SONG2, tag.m_SONG3, tag.m_SONG4, tag.m_SONG5,
                                            tag.m_SONG6, tag.m_SONG7, tag.m_SONG8, tag.m_SONG9, tag.m_SONG10})
        song->reset();
}

// ---------------------------------------------------------------- battle

void QK_TrackingManager::processBattleStart()
{
    ++m_battleStartCount;
    // Clearing this flag makes the next assignment message count as the starting line-up and not
    // as a change made during the battle.
    m_battleIsInit = 0;
    m_battleCoachesFree[0] = m_battleCoachesFree[1] = 0;
    if (QK_TrackingTagsCollection* all = tags())
    {
        all->tagLevelStop.m_BTLWIN->reset();
        all->tagLevelStop.m_BTLWINCOACH->reset();
        // Set to 0 and not reset, since processBattleNewRound adds to it and a battle without a
        // counted round then reports 0.
        all->tagLevelStop.m_NBROUND->setValue(0);
    }
}

// The first call after processBattleStart only records which coaches are free. Any further call
// also marks the battle as mixed, even if the same assignment comes in again, because the new
// values are not compared with the old ones.
void QK_TrackingManager::processBattleAIAssignmentChange(const int coachesFree[2])
{
    ++m_battleAIChangeCount;
    // One bit per side: 1 for the first coach, 2 for the second, so 3 means that both are free.
    m_battleFreeSides = (coachesFree[0] ? 1u : 0u) | (coachesFree[1] ? 2u : 0u);
    m_battleCoachesFree[0] = coachesFree[0];
    m_battleCoachesFree[1] = coachesFree[1];
    if (!m_battleIsInit)
    {
        m_battleIsInit = 1;
        return;
    }
    // The computer took over or gave back a coach mid-battle: the result
    // belongs to neither side.
    if (QK_TrackingTagsCollection* all = tags())
        all->tagLevelStop.m_BTLWIN->setValue(String8("MIX"));
}

void QK_TrackingManager::processBattleNewRound()
{
    ++m_battleRoundCount;
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagLevelStop.m_NBROUND += 1;
}

// Works out the winner of a finished battle. An unfinished one has its result cleared and its
// scores are not read, so the caller may pass any two values. The winning coach is recorded even
// for a mixed battle, where only the description of the winning side is already settled.
void QK_TrackingManager::processBattleEnd(int completed, const f32 scores[2])
{
    ++m_battleEndCount[completed ? 1 : 0];
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_LEVEL_STOP& level = all->tagLevelStop;
    if (!completed)
    {
        level.m_BTLWIN->reset();
        level.m_BTLWINCOACH->reset();
        return;
    }
    const char* sides = (m_battleCoachesFree[0] || m_battleCoachesFree[1]) ? "PL" : "PVP";
    // A tie goes to the first side, since the second must score strictly more. Scores of 0.6 and
    // 0.8 give winner 1, reported as coach 2.
    const int winner = scores[0] < scores[1] ? 1 : 0;
    level.m_BTLWINCOACH->setValue(winner + 1);
    // A value already present is the "MIX" from an assignment change and must not be overwritten.
    // Otherwise a winning free coach gives "AI", a winning player against a free coach gives "PL",
    // and two players give "PVP".
    if (!level.m_BTLWIN->isSet())
        level.m_BTLWIN->setValue(String8(m_battleCoachesFree[winner] ? "AI" : sides));
}

// ---------------------------------------------------------------- online dance floor

void QK_TrackingManager::processGVXEnter()
{
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagPlayerRecap.m_NUGVX += 1;
    // This is the starting assumption for a visit. Generating a card or replacing a refused
    // nickname changes it afterwards, and sendDancerCard reports the last value for online songs.
    m_gvxDancerCardType = ETrackingGVXDancerCardType_User;
}

void QK_TrackingManager::processGVXLeave()
{
    // A popup still waiting at this point led to no joined session, so it is reported as it
    // stands, without its action being marked complete.
    sendPopupIfOwed(Popup_GVX);
    m_gvxAccess = ETrackingGVXAccess_None;
    m_gvxSessionAccess = ETrackingGVXSessionAccess_None;
    // The level tag carries values across online songs, such as the song count and the entry mode;
    // clearing it on the way out keeps them from appearing with later songs played elsewhere.
    if (QK_TrackingTagsCollection* all = tags())
        all->tagLevelStop.reset();
}

void QK_TrackingManager::processGVXAutoGenerateDC()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagMMResGVX.m_RESULT->setValue(ETrackingGVXResult_Default);
    m_gvxDancerCardType = ETrackingGVXDancerCardType_Default;
}

void QK_TrackingManager::processGVXProfanityDefNickName()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagMMResGVX.m_RESULT->setValue(ETrackingGVXResult_ProfanityNickName);
    m_gvxDancerCardType = ETrackingGVXDancerCardType_NickName;
}

void QK_TrackingManager::processGVXProfanityEdit()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagMMResGVX.m_RESULT->setValue(ETrackingGVXResult_ProfanityEdit);
}

void QK_TrackingManager::processGVXConnectionActivated()
{
    // Join is only the default outcome. If the card was generated or a text was refused on the way
    // in, that result is already set and is the one sent.
    if (QK_TrackingTagsCollection* all = tags(); all && !all->tagMMResGVX.m_RESULT->isSet())
        all->tagMMResGVX.m_RESULT->setValue(ETrackingGVXResult_Join);
    sendMMResGVX();
}

void QK_TrackingManager::processGVXAskToJoinSession()
{
    m_gvxUserTriedToJoinSession = 1;
    // Cleared for the new session so that processGVXWorldRecap reports nothing until a song has
    // been played in it.
    m_gvxInGameHasBeenPlayed = 0;
    if (QK_TrackingTagsCollection* all = tags())
        all->tagMMResGVXSession.m_ABORT->setValue(ETrackingGVXSessionAbort_Join);
}

void QK_TrackingManager::processGVXJoinSessionSuccess(bool songPlaying)
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    // The mark tells whether the player arrived while a song was playing. It is written only when
    // the online module is already running; sendLevelStop reports 0 if it was not set.
    if (moduleIs(EGameModule_GP_Gavelox))
        all->tagLevelStop.m_GVXHOTJOIN->setValue(songPlaying ? 1 : 0);
    // Joining a session is the action the online popup was meant to lead to, so a waiting popup is
    // completed and sent here. processGVXLeave then finds nothing owed.
    QK_TrackingPopup& popup = m_trackingPopups[Popup_GVX];
    if (popup.m_isWaitingSend)
    {
        popup.m_isActionComplete = 1;
        sendActionPopup(popup);
    }
    // The two timers are stopped before the send so that the tag carries the final waiting times.
    // processGVXJoinSessionAbort does the same with a cancelled result.
    all->tagMMResGVXSession.m_TIMEJOIN->stopTimer();
    all->tagMMResGVXSession.m_TIMEENUM->stopTimer();
    all->tagMMResGVXSession.m_RESULT->setValue(ETrackingGVXSessionResult_Join);
    sendMMResGVXSession();
}

void QK_TrackingManager::processGVXJoinSessionAbort()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    all->tagMMResGVXSession.m_TIMEJOIN->stopTimer();
    all->tagMMResGVXSession.m_TIMEENUM->stopTimer();
    all->tagMMResGVXSession.m_RESULT->setValue(ETrackingGVXSessionResult_Cancel);
    sendMMResGVXSession();
}

void QK_TrackingManager::processGVXWorldMapEnter()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagPlayerRecap.m_TGVXMAP->startTimer();
}

// Ends an online song. The gain and the completion mark have to be in the level tag before
// processMapEnd sends it.
void QK_TrackingManager::processGVXWorldRecap(s32 onlineScoreGain)
{
    if (!m_gvxInGameHasBeenPlayed)
        return;
    if (QK_TrackingTagsCollection* all = tags())
    {
        all->tagLevelStop.m_GVXSCORE->setValue(onlineScoreGain);
        all->tagLevelStop.m_ISCOMPLETE->setValue(true);
    }
    processScoreRecap();
    processMapEnd();
    // Clearing the flag makes a second recap of the same song return at the top, so it is sent
    // once.
    m_gvxInGameHasBeenPlayed = 0;
}

void QK_TrackingManager::processGVXFriendsEnter()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagPlayerRecap.m_TGVXFR->startTimer();
}

// Marks the popup as accepted but not yet acted on. Joining a session completes it; leaving the
// online mode without joining sends it incomplete. The access mode set here is reported until
// processGVXLeave clears it.
void QK_TrackingManager::processGVXPopupActivation()
{
    QK_TrackingPopup& popup = m_trackingPopups[Popup_GVX];
    popup.reset();
    popup.m_item = "GVX";
    popup.m_isValidated = 1;
    popup.m_isWaitingSend = 1;
    m_gvxAccess = ETrackingGVXAccess_MapCoverFlow;
}

// ---------------------------------------------------------------- popups

void QK_TrackingManager::processDancerCardPopupValidation()
{
    QK_TrackingPopup& popup = m_trackingPopups[Popup_DancerCard];
    popup.reset();
    popup.m_item = "DANCERCARD";
    popup.m_isValidated = 1;
    popup.m_isActionComplete = 1;
    popup.m_isWaitingSend = 1;
}

void QK_TrackingManager::processDancerCardCreationLeave()
{
    sendPopupIfOwed(Popup_DancerCard);
    m_trackingPopups[Popup_DancerCard].reset();
}

// The popup is accepted but its action is still open. A shop action can complete it in
// sendShopAction; if none does, processShopLeave sends it as unfinished.
void QK_TrackingManager::processDayOneDLCPopupValidation()
{
    QK_TrackingPopup& popup = m_trackingPopups[Popup_DayOneDLC];
    popup.reset();
    popup.m_item = "DAYONEDLC";
    popup.m_isValidated = 1;
    popup.m_isWaitingSend = 1;
    m_shopLaunchMeth = ETrackingShopLaunchMeth_Popup;
}

void QK_TrackingManager::processFreeMashupPopupValidation(const String8& mapName)
{
    QK_TrackingPopup& popup = m_trackingPopups[Popup_FreeMashup];
    popup.reset();
    // The map's name serves both as the reported item and as the key that sendShopAction compares
    // with the product, so it must be spelled as in the shop's m_mapName.
    popup.m_item = mapName;
    popup.m_isValidated = 1;
    popup.m_isWaitingSend = 1;
    m_shopLaunchMeth = ETrackingShopLaunchMeth_Popup;
}

// A refused popup has no later outcome to wait for, so it is sent at once with only its item
// filled in. The kind comes from the caller and is checked before it is used as an index.
void QK_TrackingManager::processPopupCancel(u32 kind, const String8& item)
{
    if (kind >= Popup_Count)
        return;
    QK_TrackingPopup& popup = m_trackingPopups[kind];
    popup.reset();
    popup.m_item = item;
    sendActionPopup(popup);
}

void QK_TrackingManager::sendPopupIfOwed(u32 kind)
{
    if (kind < Popup_Count && m_trackingPopups[kind].m_isWaitingSend)
        sendActionPopup(m_trackingPopups[kind]);
}

// ---------------------------------------------------------------- shop, video channel, autodance

void QK_TrackingManager::processShopEnter()
{
    if (QK_TrackingTagsCollection* all = tags())
    {
        *all->tagPlayerRecap.m_NUSHOP += 1;
        all->tagPlayerRecap.m_TSHOP->startTimer();
        all->tagShopExit.m_NBPURCHASE->reset();
        all->tagShopExit.m_NBUNLOCK->reset();
    }
    sendShopStart();
}

void QK_TrackingManager::processShopLeave()
{
    // Popups whose purchase did not happen during the visit are sent now, before the resets below
    // would lose them. Those completed in sendShopAction were reset when they were sent and are
    // not sent twice.
    sendPopupIfOwed(Popup_DayOneDLC);
    sendPopupIfOwed(Popup_FreeMashup);
    if (QK_TrackingTagsCollection* all = tags())
    {
        all->tagShopStart.reset();
        all->tagShopAction.reset();
        all->tagPlayerRecap.m_TSHOP->stopTimer();
    }
    sendShopExit();
    m_trackingPopups[Popup_DayOneDLC].reset();
    m_trackingPopups[Popup_FreeMashup].reset();
}

void QK_TrackingManager::processQKTVEnter()
{
    if (QK_TrackingTagsCollection* all = tags())
    {
        *all->tagPlayerRecap.m_NUQKTV += 1;
        all->tagPlayerRecap.m_TQKTV->startTimer();
    }
    if (QK_QKTVActivityTracker* activity = QK_QKTVActivityTracker::getptr())
        activity->m_context = "CHANNEL";
}

void QK_TrackingManager::processQKTVLeave()
{
    if (QK_TrackingTagsCollection* all = tags())
        all->tagPlayerRecap.m_TQKTV->stopTimer();
    sendQKTVStop();
}

// Counts a viewed video by the kind of channel it came from. Kinds 1 and 10 share one counter, and
// a kind without a case raises only the total. Kind 7 goes to m_NUAUTO in the recap, and the other
// kinds go to m_NBADVIEW.
void QK_TrackingManager::processQKTVVideoView(int channelKind)
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_QKTV_STOP& tag = all->tagQKTVStop;
    switch (channelKind)
    {
    case 1:
    case 10: *tag.m_NBMOSTRECENT += 1; break;
    case 2: *tag.m_NBMOSTPOPULAR += 1; break;
    case 3: *tag.m_NBFEATURED += 1; break;
    case 7: *tag.m_NBMYCHANNEL += 1; break;
    default: break;
    }
    *tag.m_NBQKTV += 1;
    if (channelKind == 7)
        *all->tagPlayerRecap.m_NUAUTO += 1;
    else
        *all->tagPlayerRecap.m_NBADVIEW += 1;
}

void QK_TrackingManager::processQKTVAddTag()
{
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagPlayerRecap.m_NBADTAG += 1;
}

void QK_TrackingManager::processAutoDanceEnter()
{
    if (QK_QKTVActivityTracker* activity = QK_QKTVActivityTracker::getptr())
        activity->m_context = "SONG";
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagPlayerRecap.m_NUAUTO += 1;
}

void QK_TrackingManager::processAutoDancePreviewVideo()
{
    if (QK_TrackingTagsCollection* all = tags())
        *all->tagPlayerRecap.m_NBADVIEW += 1;
}

void QK_TrackingManager::processAutoDanceShareVideo()
{
    // The activity tracker is updated before the send, because sendUGCShared reads the sharing
    // details from it.
    if (QK_QKTVActivityTracker* activity = QK_QKTVActivityTracker::getptr())
    {
        activity->addSharingActions();
        activity->resetAutoDanceShareStopReason();
    }
    sendUGCShared();
}

// ---------------------------------------------------------------- senders

String8 QK_TrackingManager::getBuildDate(const char* date, const char* time)
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char month[8] = {};
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!date || !time || std::sscanf(date, "%3s %d %d", month, &day, &year) != 3 ||
        std::sscanf(time, "%d:%d:%d", &hour, &minute, &second) != 3 || std::strlen(month) != 3)
        return String8();
    // The month is found by its place in the joined names: "Mar" is at 6, and 6 / 3 + 1 gives 3.
    // The remainder test rejects text that straddles two names, such as "anF", found at 1.
    const char* found = std::strstr(months, month);
    if (!found || (found - months) % 3 != 0)
        return String8();
    const int monthNumber = int(found - months) / 3 + 1;
    char text[64];
    // Every field after the year is padded to two digits, so day 5 becomes "05". Without the
    // padding the fields would run together and could not be told apart.
    std::snprintf(text, sizeof text, "%d%.2d%.2d%.2d%.2d%.2d", year, monthNumber, day, hour, minute, second);
    return String8(text);
}

// Sends the description of the installation once; the send count of the tag blocks later calls.
// m_gameStartCount is raised before that test, so it counts requests and not tags sent.
void QK_TrackingManager::sendGameStart()
{
    ++m_gameStartCount;
    QK_TrackingTagsCollection* all = tags();
    if (!all || getSendCount(all->tagGameStart) != 0)
        return;
    QK_TrackingTag_GAME_START& tag = all->tagGameStart;
    fillHeader(tag);
    tag.m_VERSIONENGINE->setValue(decimal(Versioning::getEngineVersion()));
    if (const BundleManager* bundles = Singletons::get()->m_BundleManager)
        tag.m_VERSIONDATA->setValue(decimal(bundles->getDataVersion()));
    // These macros hold the moment this source file was compiled, so the reported date moves only
    // when this file is built again.
    tag.m_BUILDDATE->setValue(getBuildDate(__DATE__, __TIME__));
    if (const LocalisationManager* localisation = Singletons::get()->m_LocalisationManager)
        tag.m_LANGUAGE->setValue(decimal(localisation->getCurrentLanguage()));
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        tag.m_NBDANCERCARDS->setValue(s32(game->getUserDancerCardsNumbers()));
        // Each list of save codes stands for one earlier game, and the number reported is the list
        // index plus 2: lists 0, 1 and 2 appear as "2", "3" and "4".
        for (u32 list = 0; list < 3; ++list)
        {
            u32 count = 0;
            const char* const* codes = QK_GameManager::getPreviousQKGameCodes(list, count);
            if (codes && game->isPreviousQKSavegameDetected(codes, count))
                tag.m_SAVEDETECT->addElement(decimal(list + 2));
        }
    }
    if (const UnlockAdapter* unlock = Singletons::get()->m_unlockAdapter)
        for (s32 reward = 1; reward <= 4; ++reward)
            if (unlock->IsRewardUnlocked(reward))
                tag.m_VORTAUNLOCK->addElement(u32(reward));
    sendTag(tag);
}

void QK_TrackingManager::sendGameCluster()
{
    ++m_gameClusterCount;
    QK_TrackingTagsCollection* all = tags();
    const QK_OfflineClustering* clustering = QK_OfflineClustering::getptr();
    if (!all || !clustering || getSendCount(all->tagGameCluster) != 0)
        return;
    QK_TrackingTag_GAME_CLUSTER& tag = all->tagGameCluster;
    fillHeader(tag);
    QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>* const sessions[] = {
        tag.m_CLUSTER03, tag.m_CLUSTER04, tag.m_CLUSTER05, tag.m_CLUSTER06,
        tag.m_CLUSTER07, tag.m_CLUSTER08, tag.m_CLUSTER09, tag.m_CLUSTER10};
    const std::vector<QK_OfflineClustering::Cluster>& history = clustering->getClusterHistory();
    // Slot i belongs to session i + 3, matching the order of the history. A history of two entries
    // fills the slots for sessions 3 and 4 and leaves the others alone; the limit of 8 protects
    // the array of slots.
    for (u32 i = 0; i < 8 && i < history.size(); ++i)
        sessions[i]->setValue(s32(history[i]));
    sendTag(tag);
}

void QK_TrackingManager::sendPlayerRecap()
{
    ++m_playerRecapCount;
    QK_TrackingTagsCollection* all = tags();
    if (!all || getSendCount(all->tagPlayerRecap) != 0)
        return;
    QK_TrackingTag_PLAYER_RECAP& tag = all->tagPlayerRecap;
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    // Only the SKU is filled here and not the whole header, because the other header fields
    // already live in this tag and fillHeader would copy them onto themselves.
    tag.m_SKU->setValue(songs ? songs->getSkuName() : String8());
    if (const QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
        tag.m_CLUSTER->setValue(s32(clustering->getCurrentCluster()));
    // The console never reports parental control as off.
    tag.m_PCTRLON->setValue(1);
    if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
    {
        // The figures are brought up to date before they are read below.
        stats->updateProgressionStats();
        const ProgressionStats& progression = stats->getProgressionStats();
        // UNKNOWN is a marker and not a quantity, so it is reported as 0 and not as a huge or
        // negative number.
        const auto known = [](u32 value) { return value == ProgressionStats::UNKNOWN ? 0 : s32(value); };
        tag.m_PTRY->setValue(known(progression.m_nbSongPlayed));
        tag.m_PULKM->setValue(known(progression.m_nbMapUnlocked));
        tag.m_PULKA->setValue(known(progression.m_nbAvatarUnlocked));
        tag.m_PSTA->setValue(known(progression.m_nbStarsOwned));
    }
    sendTag(tag);
}

// Sends one group of songs. The caller must have checked that the tag collection exists. The same
// tag serves every group, so its list is emptied first; otherwise the second group would repeat
// the first.
void QK_TrackingManager::sendDLCSongs(const std::vector<String8>& songs)
{
    QK_TrackingTag_GAME_DLC& tag = tags()->tagGameDLC;
    fillHeader(tag);
    tag.m_SONGS->reset();
    for (const String8& song : songs)
        tag.m_SONGS->addElement(song);
    sendTag(tag);
}

// Lists the purchased downloadable songs, split over as many tags as needed. Null entries and
// products that are not purchased downloads are skipped, and a player without any gets no tag.
void QK_TrackingManager::sendGameDLC(const std::vector<const QK_ShopProduct*>& products)
{
    QK_TrackingTagsCollection* all = tags();
    // Tested once, before the loop. A test for each group would stop after the first, since
    // sending it already counts as a send.
    if (!all || getSendCount(all->tagGameDLC) != 0)
        return;
    std::vector<String8> songs;
    for (const QK_ShopProduct* product : products)
    {
        if (!product || !product->m_isDlc || !product->m_isPurchased)
            continue;
        songs.push_back(getSongID(*product));
        if (songs.size() == DLC_SONGS_PER_TAG)
        {
            sendDLCSongs(songs);
            songs.clear();
        }
    }
    // Sends the last, partly filled group. If the number of songs is an exact multiple of
    // DLC_SONGS_PER_TAG, the loop has sent them all and no empty tag follows.
    if (!songs.empty())
        sendDLCSongs(songs);
}

// Completes the level tag with the song's identity and sends it. The players' results must already
// be there from processScoreRecap. Without a current song and its descriptor nothing is sent,
// since the tag would have no map to refer to.
void QK_TrackingManager::sendLevelStop()
{
    QK_TrackingTagsCollection* all = tags();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* song = game ? game->getCurrentSongEntry() : nullptr;
    const QK_SongDescTemplate* desc = song ? song->getDescriptor() : nullptr;
    if (!all || !desc)
        return;
    QK_TrackingTag_LEVEL_STOP& tag = all->tagLevelStop;
    fillHeader(tag);
    tag.m_MAPNAME->setValue(desc->getMapName());
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    const bool inSweat = sweat && sweat->isActive();
    // The mode normally follows from the gameplay module. In a workout with a playlist each song
    // has its own mode, so the playlist's answer replaces it; free mode keeps the module's.
    SongGameMode mode = QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule());
    if (inSweat && !sweat->isFreeMode())
        mode = sweat->getPlaylistCurrentGameMode();
    tag.m_SONGID->setValue(getSongID(song, mode));
    tag.m_VERSION->setValue(getSongVersion(song, mode));
    tag.m_SVER->setValue(getSongSubVersion(song, mode));
    tag.m_MAINSONG->setValue(mainSong(*song));
    tag.m_MODE->setValue(String8(inSweat ? "SW" : "ST"));
    tag.m_DIFF->setValue(desc->m_difficulty);
    if (inSweat)
        tag.m_SWPROG->setValue(sweat->isFreeMode() ? String8("SWFR")
                                                   : wantedSongsText(sweat->getWantedSongCount(), "SW", "SW??"));
    const MicAdapter* mic = MicAdapter::getptr();
    tag.m_MICRO->setValue(mic && mic->getConnectedCount() > 0 ? 1 : 0);
    if (const QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
    {
        const songStats& recorded = stats->getSongsStats();
        // The orders are stored under the identifier of the map name. A map that was not purchased
        // or unlocked has no entry, and its field is then not written.
        const u32 key = StringID(desc->getMapName()).getId();
        if (const auto found = recorded.m_purchaseOrder.find(key); found != recorded.m_purchaseOrder.end())
            tag.m_PURCHORDER->setValue(s32(found->second));
        if (const auto found = recorded.m_unlockOrder.find(key); found != recorded.m_unlockOrder.end())
            tag.m_UNLOCKORDER->setValue(s32(found->second));
    }
    // processMapStart has already counted this song, so the total includes it.
    tag.m_SONGSTOT->setValue(all->tagPlayerRecap.m_NBSONGS->getValue());
    if (moduleIs(EGameModule_GP_Gavelox))
    {
        tag.m_GVX->setValue(1);
        const QK_Playlist* playlist = QK_Playlist::getptr();
        tag.m_GVXHH->setValue(playlist && playlist->isInHappyHour() ? 1 : 0);
        tag.m_GVXENTRY->setValue(m_gvxAccess);
        tag.m_GVXSENTRY->setValue(m_gvxSessionAccess);
        // These two are written only when something happens, so a song without a pause or a late
        // arrival gets an explicit 0 here.
        if (!tag.m_GVXNBPAUSE->isSet())
            tag.m_GVXNBPAUSE->setValue(0);
        if (!tag.m_GVXHOTJOIN->isSet())
            tag.m_GVXHOTJOIN->setValue(0);
    }
    sendTag(tag);
}

void QK_TrackingManager::sendDancerCard()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_DANCER_CARD& tag = all->tagDancerCard;
    fillHeader(tag);
    if (moduleIs(EGameModule_GP_Gavelox))
        tag.m_GVXDCTYPE->setValue(m_gvxDancerCardType);
    sendTag(tag);
}

void QK_TrackingManager::sendSweatStop()
{
    ++m_sweatStopCount;
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_SWEAT_STOP& tag = all->tagSweatStop;
    fillHeader(tag);
    if (const QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        // The table has six places and is indexed up to PLAYER_COUNT, so the two numbers have to
        // be changed together.
        TrackingTagAttrib_Int32* const calories[] = {tag.m_P1SWCAL, tag.m_P2SWCAL, tag.m_P3SWCAL,
                                                      tag.m_P4SWCAL, tag.m_P5SWCAL, tag.m_P6SWCAL};
        for (u32 p = 0; p < PLAYER_COUNT; ++p)
            calories[p]->setValue(s32(sweat->getEnergyTotal(QK_PlayerId(p))));
        // Only a playlist has songs to list. The tag takes the first ten, and a missing entry ends
        // the list there, so the filled slots follow each other without a gap.
        if (!sweat->isFreeMode())
        {
            TrackingTagAttrib_String8* const slots[] = {tag.m_SONG1, tag.m_SONG2, tag.m_SONG3, tag.m_SONG4,
                                                        tag.m_SONG5, tag.m_SONG6, tag.m_SONG7, tag.m_SONG8,
                                                        tag.m_SONG9, tag.m_SONG10};
            for (u32 i = 0; i < 10 && i < sweat->getPlaylistSize(); ++i)
            {
                const QK_SongDatabaseEntry* entry = sweat->getPlaylistEntry(i);
                if (!entry)
                    break;
                slots[i]->setValue(getSongID(entry, sweat->getPlaylistEntrySongMode(i)));
            }
        }
    }
    sendTag(tag);
}

void QK_TrackingManager::sendShopStart()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_SHOP_START& tag = all->tagShopStart;
    fillHeader(tag);
    tag.m_SHOPENTRYORDER->setValue(all->tagPlayerRecap.m_NUSHOP->getValue());
    tag.m_LAUNCHMETH->setValue(m_shopLaunchMeth);
    sendTag(tag);
}

void QK_TrackingManager::sendShopExit()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_SHOP_EXIT& tag = all->tagShopExit;
    fillHeader(tag);
    tag.m_SHOPENTRYORDER->setValue(all->tagPlayerRecap.m_NUSHOP->getValue());
    tag.m_LAUNCHMETH->setValue(m_shopLaunchMeth);
    sendTag(tag);
}

// Records a purchase, an unlock or a repeated download, then settles the popups that may have led
// to it. Downloadable products count as purchases and the others as unlocks, each with its own
// running order.
void QK_TrackingManager::sendShopAction(const QK_ShopProduct& product, int price, bool redownload)
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_SHOP_ACTION& tag = all->tagShopAction;
    QK_TrackingTag_PLAYER_RECAP& recap = all->tagPlayerRecap;
    QK_TrackingTag_SHOP_EXIT& exit = all->tagShopExit;
    fillHeader(tag);
    tag.m_SHOPENTRYORDER->setValue(recap.m_NUSHOP->getValue());
    tag.m_PROMO->setValue(product.m_productState);
    tag.m_MAPNAME->setValue(product.m_mapName);
    tag.m_VERSIONS->reset();
    tag.m_VERSIONS->addElement(getSongVersion(product));
    tag.m_SVERSIONS->reset();
    tag.m_SVERSIONS->addElement(
        getSongGameModeLocale(productMode(product), product.m_songGameModeSubFlags, product.m_difficulty));
    tag.m_PRICE->setValue(price);
    tag.m_LAUNCHMETH->setValue(m_shopLaunchMeth);
    tag.m_POPUP->setValue(m_shopLaunchMeth == ETrackingShopLaunchMeth_Popup ? 1 : 0);

    const bool purchase = product.m_isDlc != 0;
    TrackingTagAttrib_Int32& counter = purchase ? *recap.m_NUPUR : *recap.m_NUULK;
    s32 order = 0;
    // A repeated download gets order 0 and leaves the counters and the stored order alone, so it
    // does not pass for a new acquisition. With 2 unlocks and 1 purchase so far, a new purchase
    // gets order 2 and a global order of 4.
    if (!redownload)
    {
        counter += 1;
        *(purchase ? exit.m_NBPURCHASE : exit.m_NBUNLOCK) += 1;
        order = counter.getValue();
        tag.m_GLOBALORDER->setValue(recap.m_NUULK->getValue() + recap.m_NUPUR->getValue());
        if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
            stats->setMapPurchaseOrUnlockOrder(product.m_mapName, purchase, u32(order));
    }
    if (purchase)
    {
        tag.m_PURCHASEORDER->setValue(order);
        tag.m_UNLOCKORDER->setValue(0);
        tag.m_ACTION->setValue(ETrackingShopActionType_Purchase);
        tag.m_CURRENCY->setValue(String8("WIIPOINTS"));
    }
    else
    {
        tag.m_PURCHASEORDER->setValue(0);
        tag.m_UNLOCKORDER->setValue(order);
        tag.m_CURRENCY->setValue(String8("MOJO"));
        tag.m_ACTION->setValue(ETrackingShopActionType_Unlock);
        // From now on startGameplayTimers no longer starts the timer for dancing before the first
        // unlock.
        m_firstUnlockHappened = 1;
    }
    // This comes after the purchase and unlock branches because it replaces the action they have
    // set.
    if (redownload)
    {
        tag.m_ACTION->setValue(ETrackingShopActionType_Redownload);
        *exit.m_NBREDOWNLOAD += 1;
    }
    m_shopActionType = ETrackingShopActionType(tag.m_ACTION->getValue());

    QK_TrackingPopup& mashup = m_trackingPopups[Popup_FreeMashup];
    // The popup offered one particular map, so it counts as followed only if the shop was opened
    // from a popup and this product is that map.
    if (mashup.m_isWaitingSend && !mashup.m_isActionComplete && m_shopLaunchMeth == ETrackingShopLaunchMeth_Popup &&
        mashup.m_item == product.m_mapName)
    {
        mashup.m_isActionComplete = 1;
        sendActionPopup(mashup);
    }
    QK_TrackingPopup& dayOne = m_trackingPopups[Popup_DayOneDLC];
    // Here the product is not compared with the popup's item: any action in a shop opened by one
    // of these two routes completes it.
    if (dayOne.m_isWaitingSend && !dayOne.m_isActionComplete &&
        (m_shopLaunchMeth == ETrackingShopLaunchMeth_ShopCut || m_shopLaunchMeth == ETrackingShopLaunchMeth_Popup))
    {
        dayOne.m_isActionComplete = 1;
        sendActionPopup(dayOne);
    }
    if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
        if (const QK_SongDatabaseEntry* entry =
                songs->getSongEntry(product.m_mapName, SongGameMode_Max, SongVersion_Any))
            tag.m_MAINSONG->setValue(mainSong(*entry));
    sendTag(tag);
}

void QK_TrackingManager::sendQKTVStop()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_QKTV_STOP& tag = all->tagQKTVStop;
    fillHeader(tag);
    // These totals are taken from the activity tracker and not counted here. processCoverFlowEnter
    // resets that tracker, so it marks where the counting starts again.
    if (const QK_QKTVActivityTracker* activity = QK_QKTVActivityTracker::getptr())
    {
        tag.m_NBTAGS->setValue(s32(activity->m_numPlacedTags));
        tag.m_NBREPLAY->setValue(s32(activity->m_numReplayActions));
        tag.m_NBSHARES->setValue(s32(activity->m_numSharingActions));
        tag.m_NBRECOACC->setValue(s32(activity->m_numAcceptedRecommendations));
    }
    tag.m_DISABLED->setValue(1);
    tag.m_ACCESS->setValue(m_qktvLaunchMeth);
    sendTag(tag);
}

void QK_TrackingManager::sendUGCShared()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    QK_TrackingTag_UGC_SHARED& tag = all->tagUGCShared;
    fillHeader(tag);
    if (const QK_QKTVActivityTracker* activity = QK_QKTVActivityTracker::getptr())
    {
        tag.m_UGCID->setValue(activity->m_ugcID);
        tag.m_FACEBOOK->setValue(activity->m_sharedContentOnFacebook);
        tag.m_QKTV->setValue(activity->m_sharedContentOnQKTV);
        tag.m_FRIENDS->setValue(activity->m_sharedContentWithFriends);
        tag.m_TWITTER->setValue(activity->m_sharedContentOnTwitter);
        tag.m_CONTEXT->setValue(activity->ugcContext());
    }
    const QK_GameManager* game = QK_GameManager::getptr();
    // The current song is named only outside the video channel, where the shared video need not
    // belong to the song last selected.
    if (!moduleIs(EGameModule_QKTV) && game)
        if (const QK_SongDatabaseEntry* song = game->getCurrentSongEntry())
            tag.m_SONGID->setValue(getSongID(song, currentModule()));
    sendTag(tag);
}

void QK_TrackingManager::sendActionPopup(QK_TrackingPopup& popup)
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
    {
        // Without tags the popup is dropped, so it does not stay owed and turn up at a later,
        // unrelated moment.
        popup.reset();
        return;
    }
    QK_TrackingTag_ACTION_POPUP& tag = all->tagActionPopup;
    fillHeader(tag);
    tag.m_COMPLETE->setValue(popup.m_isActionComplete);
    tag.m_ITEM->setValue(popup.m_item);
    tag.m_CHOICE->setValue(popup.m_isValidated);
    // The popup is reset after its values have been copied and before the send. It is then no
    // longer waiting, so the later checks for owed popups do not send it again.
    popup.reset();
    sendTag(tag);
}

void QK_TrackingManager::sendMMResGVX()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    fillHeader(all->tagMMResGVX);
    all->tagMMResGVX.m_ACCESS->setValue(m_gvxAccess);
    sendTag(all->tagMMResGVX);
}

void QK_TrackingManager::sendMMResGVXSession()
{
    QK_TrackingTagsCollection* all = tags();
    if (!all)
        return;
    fillHeader(all->tagMMResGVXSession);
    all->tagMMResGVXSession.m_ACCESS->setValue(m_gvxSessionAccess);
    sendTag(all->tagMMResGVXSession);
}

// ---------------------------------------------------------------- helpers

ETrackingSongGameMode QK_TrackingManager::getTrackingSongGameMode(SongGameMode mode, u32 subFlags, int difficulty)
{
    switch (mode)
    {
    case SongGameMode_Classic:
        if (subFlags & 1u)
            return difficulty == 4 ? ETrackingSongGameMode_Extreme : ETrackingSongGameMode_Alternate;
        return ETrackingSongGameMode_Classic;
    case SongGameMode_Mashup:
        return (subFlags & 1u) ? ETrackingSongGameMode_MashupSweat : ETrackingSongGameMode_Mashup;
    case SongGameMode_PartyMaster: return ETrackingSongGameMode_PartyMaster;
    case SongGameMode_Sweat: return ETrackingSongGameMode_Sweat;
    case SongGameMode_Battle: return ETrackingSongGameMode_Battle;
    case SongGameMode_OnStage: return ETrackingSongGameMode_OnStage;
    default: return ETrackingSongGameMode_None;
    }
}

ETrackingSongGameMode QK_TrackingManager::getTrackingSongGameMode(const QK_SongDatabaseEntry* song, SongGameMode mode)
{
    const QK_SongDescTemplate* desc = song ? song->getDescriptor() : nullptr;
    const int difficulty = desc ? desc->m_difficulty : 0;
    // The song's own description of the mode supplies the sub flags, so a variant is recognised
    // only if the song really has that mode.
    if (const QK_SongDescTemplate::GameModeDesc* modeDesc = song ? song->getGameModeDesc(mode) : nullptr)
        return getTrackingSongGameMode(mode, modeDesc->m_subFlags, difficulty);
    // A song that has no Classic mode but does have a Sweat mode is reported as Sweat when Classic
    // is asked for. getSongSubVersion makes the same switch, and the two must agree or a tag would
    // pair one mode's version with another's name.
    if (mode == SongGameMode_Classic && song && song->getGameModeDesc(SongGameMode_Sweat))
        return ETrackingSongGameMode_Sweat;
    return getTrackingSongGameMode(mode, 0, difficulty);
}

ETrackingSongGameMode QK_TrackingManager::getTrackingSongGameMode(const QK_ShopProduct& product)
{
    return getTrackingSongGameMode(productMode(product), product.m_songGameModeSubFlags, product.m_difficulty);
}

String8 QK_TrackingManager::getSongVersion(const QK_SongDatabaseEntry* song, SongGameMode mode)
{
    // A missing song gives the serializer's error text, so the fault can be seen in the tag and is
    // not taken for a real version.
    if (!song)
        return String8(QK_TrackingSerializer::SONG_VERSION_ERR);
    String8 text;
    QK_TrackingSerializer::serialize(text, getTrackingSongGameMode(song, mode));
    return text;
}

String8 QK_TrackingManager::getSongVersion(const QK_SongDatabaseEntry* song, EGameModule module)
{
    return getSongVersion(song, QK_GameManager::gameplayModuleToSongGameMode(module));
}

String8 QK_TrackingManager::getSongVersion(const QK_ShopProduct& product)
{
    String8 text;
    QK_TrackingSerializer::serialize(text, getTrackingSongGameMode(product));
    return text;
}

LocalisationId QK_TrackingManager::getSongSubVersion(const QK_SongDatabaseEntry* song, SongGameMode mode)
{
    if (!song)
        return LocalisationId(0);
    // The mode itself is changed here, not just the answer, because both the description looked up
    // below and the locale chosen from it depend on it.
    if (mode == SongGameMode_Classic && !song->getGameModeDesc(SongGameMode_Classic) &&
        song->getGameModeDesc(SongGameMode_Sweat))
        mode = SongGameMode_Sweat;
    const QK_SongDescTemplate::GameModeDesc* modeDesc = song->getGameModeDesc(mode);
    const QK_SongDescTemplate* desc = song->getDescriptor();
    // An id of 0 is returned when the song lacks the mode or its descriptor, as for a missing
    // song.
    if (!modeDesc || !desc)
        return LocalisationId(0);
    return getSongGameModeLocale(mode, modeDesc->m_subFlags, desc->m_difficulty);
}

// Builds the identifier as map name, underscore and version. Without a descriptor there is no map
// name, so the error text stands alone.
String8 QK_TrackingManager::getSongID(const QK_SongDatabaseEntry* song, SongGameMode mode)
{
    const QK_SongDescTemplate* desc = song ? song->getDescriptor() : nullptr;
    if (!desc)
        return String8(QK_TrackingSerializer::SONG_VERSION_ERR);
    return desc->getMapName() + "_" + getSongVersion(song, mode);
}

String8 QK_TrackingManager::getSongID(const QK_SongDatabaseEntry* song, EGameModule module)
{
    return getSongID(song, QK_GameManager::gameplayModuleToSongGameMode(module));
}

String8 QK_TrackingManager::getSongID(const QK_ShopProduct& product)
{
    // The same form as for a database song, but built from the product's own fields, so it needs
    // no entry in the song database.
    return product.m_mapName + "_" + getSongVersion(product);
}

} // namespace QAN
