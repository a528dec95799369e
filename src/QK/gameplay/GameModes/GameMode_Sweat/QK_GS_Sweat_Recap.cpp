/*
 * Closes a workout song: books its score, sends tracking records, and leads either to the
 * playlist's next song or out through "Quit". init() books the song before it moves the playlist
 * on, so from then on the playlist's current entry is the upcoming song. process() holds "next"
 * back until a short delay has passed and the connections are ready, and processConnection() turns
 * "next" into a real connection name. terminate() then tidies up, according to whether the
 * programme goes on.
 */
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Recap.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GSS_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GS_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>
#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Sweat_Recap, mId_GameplayMisc)

namespace QK_GS_Sweat_RecapImpl
{

// A tracking record being written: the event keeps only the hashes of its
// value names, so the record also keeps a readable line of them for the log.
struct SweatRecord
{
    explicit SweatRecord(const String8& type) : event(type), line(type) {}
    // Callers cast their values to s32 or f32 to pick an overload; a plain u32 would be ambiguous
    // between the two.
    void add(const char* name, s32 value)
    {
        event.add(String8(name), value);
        appendToLine(name, "%d", value);
    }
    void add(const char* name, f32 value)
    {
        event.add(String8(name), value);
        appendToLine(name, "%.2f", f64(value));
    }
    // Adds one name and value to the log line: "NumStars" with 4 becomes " NumStars=4", and 0.756
    // is written as 0.76. Text too long for a buffer is cut short, which affects the log but not
    // the event.
    template <class T> void appendToLine(const char* name, const char* format, T value)
    {
        char text[64];
        char valueText[32];
        std::snprintf(valueText, sizeof(valueText), format, value);
        std::snprintf(text, sizeof(text), " %s=%s", name, valueText);
        line += String8(text);
    }

    PlayerTrackingEvent event;
    String8 line;
};

// The line is logged even when there is no tracking manager to broadcast to.
void send(SweatRecord& record)
{
    QAN_LOG_INFO("workout record: %s", record.line.cStr());
    if (QK_PlayerTrackingManager* players = QK_PlayerTrackingManager::getptr())
        players->broadcast(&record.event);
}

u32 stars(const QK_Player& player)
{
    return getNumStars(player.m_songScore);
}

} // namespace QK_GS_Sweat_RecapImpl

using namespace QK_GS_Sweat_RecapImpl;

// Unlike sweatPlaylistConnection(), an unlisted mode falls back to the classic connection, so the
// result is never null.
const char* QK_GSS_Sweat_Recap::nextSongConnection(SongGameMode mode)
{
    switch (mode)
    {
    case SongGameMode_Mashup: return "SweatRecapToMashup";
    case SongGameMode_OnStage: return "SweatRecapToOSC";
    default: return "SweatRecapToClassic";
    }
}

// False without a manager, which lets isNextStepReady() use the manager unchecked once this has
// returned true.
bool QK_GSS_Sweat_Recap::programGoesOn()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return sweat && sweat->isActive() && !sweat->isFreeMode() && !sweat->isPlaylistFinished();
}

// Handed to bookSong() as its callback. One player gets a detailed record and one under the song's
// title; two or four get a shared one. Three players match neither branch, but can still produce
// the workout record at the end.
void QK_GSS_Sweat_Recap::sendTrackingEvents(u32 playerCount, const vector<QK_Player>& players)
{
    QK_MoveInterface* moves = QK_MoveInterface::get();
    const QK_AchievementScoring* scoring = moves ? &moves->getAchievementScoring() : nullptr;
    // Player ids index the scoring arrays, so they are checked first. The unsigned cast turns a
    // negative id into a huge number, which fails the same test.
    auto slot = [](const QK_Player& player) { return u32(player.m_playerId) < u32(PLAYER_ID_COUNT); };
    if (playerCount == 1 && !players.empty())
    {
        const QK_Player& player = players[0];
        const u32 id = u32(player.m_playerId);
        const bool known = scoring && slot(player);
        // Equality of two counts, so a song with no gold moves also passes, as 0 of 0.
        const bool allGold = known && scoring->goldMoves(id) == scoring->totalGoldMoves(id);
        // Stays zero for an unknown player. The share below is a fraction despite its name: 30
        // good moves out of 40 give 0.75, not 75.
        const f32 total = known ? scoring->m_totalMoves[id] : 0.0f;
        SweatRecord finish(String8("SongModeFinish"));
        finish.add("SongsFinished", s32(1));
        finish.add("NumStars", s32(stars(player)));
        finish.add("NoBadMoves", s32(known && scoring->badMoves(id) == 0.0f ? 1 : 0));
        finish.add("AllGoldMoves", s32(allGold ? 1 : 0));
        finish.add("BestCombo", s32(known ? scoring->bestCombo(id) : 0u));
        // A player who met no move has no share of good ones, not a NaN.
        finish.add("PerfectMovesPercentage", total > 0.0f ? scoring->goodMoves(id) / total : 0.0f);
        send(finish);
        const QK_GameManager* game = QK_GameManager::getptr();
        const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
        const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
        SweatRecord title(song ? song->m_title : String8());
        title.event.m_templateStat = 1;
        title.add("NumStars", s32(stars(player)));
        title.add("AllGoldMoves", s32(allGold ? 1 : 0));
        title.add("NumPlayers", s32(1));
        send(title);
    }
    else if ((playerCount == 2 || playerCount == 4) && players.size() >= playerCount)
    {
        // The group is rated by its weakest member: 5, 3, 4 and 4 stars are reported as 3.
        u32 fewest = stars(players[0]);
        bool allChaining = true;
        for (u32 i = 0; i < playerCount; ++i)
        {
            fewest = std::min(fewest, stars(players[i]));
            // One player without a valid slot, or missing scoring, makes this false for the group.
            // It is written for four players only.
            allChaining = allChaining && scoring && slot(players[i]) && scoring->doingCombo(u32(players[i].m_playerId));
        }
        SweatRecord group(String8(playerCount == 2 ? "DuoSongModeFinish" : "QuatroSongModeFinish"));
        group.add("NumStars", s32(fewest));
        if (playerCount == 4)
            group.add("LastMovePerfect", s32(allChaining ? 1 : 0));
        send(group);
    }
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The workout's time and calories are taken from the first player, however many danced.
    if (modules && modules->getCurrentGameModule() == EGameModule_GP_Sweat && !players.empty())
    {
        const QK_Player& player = players[0];
        const bool known = scoring && slot(player);
        SweatRecord workout(String8("SweatModeFinish"));
        workout.add("NumClasses", s32(1));
        workout.add("WorkoutTime", known ? f32(scoring->timeInSweatMode(u32(player.m_playerId))) : 0.0f);
        workout.add("Kcals", known ? scoring->calsInSweatMode(u32(player.m_playerId)) : 0.0f);
        send(workout);
    }
}

EGSState_ReturnValue QK_GSS_Sweat_Recap::init()
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    // A programme's song counts under its playlist entry's mode; a free
    // song under the mode it was danced in.
    const SongGameMode mode =
            sweat && !sweat->isFreeMode() ? sweat->getPlaylistCurrentGameMode() : SongGameMode_Max;
    // Must come before playlistNext() below. After the second of three songs, the score is booked
    // under the second entry's mode, and only then does the playlist move to the third.
    const u32 listed = QK_GSS_Recap::bookSong(mode, &QK_GSS_Sweat_Recap::sendTrackingEvents);
    QK_UIEventBase mojoReady(QK_UIEventBase::s_RecapMojoReady, ObjectRef());
    QK_GameModulesManager::broadcastToModules(mojoReady);
    QK_GSS_Recap::announceProgression();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processMapEnd();
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->save();
    // Free mode and an inactive workout skip this block: there is no next entry to prepare.
    if (sweat && sweat->isActive() && !sweat->isFreeMode())
    {
        sweat->playlistNext();
        const bool finished = sweat->isPlaylistFinished();
        // Preparation starts now so that the next song loads while the players read the recap.
        if (!finished && m_gameScreen)
            m_gameScreen->prepareConnection(nextSongConnection(sweat->getPlaylistCurrentGameMode()));
        if (!sweat->isTimerPaused())
            sweat->pauseTimer(true);
        if (finished)
        {
            if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
                tracking->processSweatProgramEnd();
        }
        else if (m_gameScreen)
        {
            // The HUD is prepared just when another song follows, matching the case in which
            // isNextStepReady() asks for it.
            m_gameScreen->prepareConnection("hud");
        }
        // Closes "next" until process() finds the following step ready.
        m_NextButtonEnable = 0;
        QK_GameModuleEvent_Sweat_NextIsReady notReady(0);
        QK_GameModulesManager::broadcastToModules(notReady);
    }
    QAN_LOG_INFO("workout recap: song booked for %u players, playlist at %u of %u%s", listed,
                 sweat ? sweat->getPlaylistCurrentIndex() : 0u, sweat ? sweat->getPlaylistSize() : 0u,
                 sweat && sweat->isFreeMode() ? " (free mode)" : "");
    return QK_GSS_UpdatePage::init();
}

bool QK_GSS_Sweat_Recap::isNextStepReady()
{
    if (!m_gameScreen)
        return false;
    // With no further song, "Quit" is the one connection that has to be ready. Otherwise the HUD,
    // "Quit" and the next song are all waited for.
    if (!programGoesOn())
        return m_gameScreen->isConnectionReady("Quit", 0);
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return m_gameScreen->isConnectionReady("hud", 0) && m_gameScreen->isConnectionReady("Quit", 0) &&
           m_gameScreen->isConnectionReady(nextSongConnection(sweat->getPlaylistCurrentGameMode()), 0);
}

EGSState_ReturnValue QK_GSS_Sweat_Recap::process(f32 dt)
{
    // The count stops at the delay, so reaching it is enough: a frame that
    // lands on it exactly must not hold "next" back for ever.
    if (!m_NextButtonEnable && m_timerSkip >= NEXT_DELAY && isNextStepReady())
    {
        // Set at once so that the announcement is sent a single time.
        m_NextButtonEnable = 1;
        QK_GameModuleEvent_Sweat_NextIsReady ready(1);
        QK_GameModulesManager::broadcastToModules(ready);
    }
    // Time is added after the test, so "next" opens at the earliest one frame after the delay is
    // reached. With a delay of 2.0 and frames of 0.5, the fourth frame reaches 2.0 and the fifth
    // opens it.
    if (m_timerSkip < NEXT_DELAY)
        m_timerSkip += dt;
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Sweat_Recap::processEvent(Event* event)
{
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    if (validated && validated->m_connectionToActivate == String8("next"))
    {
        // Blocks further input while the way out is followed. The event is not passed to the base
        // class, as the connection is handled here.
        if (m_pageComponent)
            m_pageComponent->m_blockInputs = 1;
        processConnection(String8("next"), false);
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

// "next" is only a request whose target depends on the workout; other names go to the base class
// unchanged.
void QK_GSS_Sweat_Recap::processConnection(const String8& name, bool isBack)
{
    if (!name.equals(String8("next"), true))
    {
        QK_GSS_UpdatePage::processConnection(name, isBack);
        return;
    }
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    const bool toProgram = !sweat || sweat->isFreeMode() || sweat->isPlaylistFinished();
    const char* replacement = "Quit";
    if (toProgram)
    {
        // Leaving the songs behind, so the menu music is brought back for the pages to come.
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->enterCoverflow();
    }
    else
    {
        // The playlist was moved on in init(), so this is the mode of the song about to start, not
        // of the one just booked.
        replacement = nextSongConnection(sweat->getPlaylistCurrentGameMode());
        // The clock is set up just when the connection can be followed now, so a request that
        // comes too early does not touch it.
        if (m_gameScreen && m_gameScreen->connectionExists(replacement) &&
            m_gameScreen->isConnectionReady(replacement, 0))
            sweat->initTimer();
    }
    QAN_LOG_INFO("workout recap: \"next\" leads to %s", replacement);
    QK_GSS_UpdatePage::processConnection(String8(replacement), isBack);
}

EGSState_ReturnValue QK_GSS_Sweat_Recap::terminate()
{
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        if (sweat->isActive() && !sweat->isFreeMode())
        {
            // A finished programme is shut down completely: timer, active flag, then the manager's
            // own state. One that goes on keeps them for the next song.
            if (sweat->isPlaylistFinished())
            {
                sweat->setTimerActive(false);
                sweat->setActive(false);
                sweat->reset();
            }
            else
            {
                if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
                    music->stopMusic();
                // The players' panels left their places when the last song's
                // HUD went down; the next song shows them again, as the
                // playlist does for the first song.
                if (QK_HUDManager* hud = QK_HUDManager::getptr())
                    hud->computeHudPosition();
            }
        }
        // Done in free mode and for an inactive workout too, unlike the steps above.
        sweat->resetEnergyTotalMap();
    }
    // init() does not reset the delay, so it is cleared here for the next recap to wait its full
    // length.
    m_timerSkip = 0.0f;
    return EGSState_ReturnSuccess;
}

void QK_GS_Sweat_Recap::activate(int on)
{
    // Computed before the base class activates the page, and skipped when the page is being
    // switched off.
    if (on)
        if (QK_MoveInterface* moves = QK_MoveInterface::get())
            moves->computeFinalHoroscope();
    QK_GS_Page::activate(on);
}

void QK_GS_Sweat_Recap::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Sweat_Recap", View::MASKID_ALL, 0);
}

void QK_GS_Sweat_Recap::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    if (!node)
        return;
    // Covers each name nextSongConnection() can return, plus "Quit" and "hud"; a new song mode
    // with its own connection needs its name added here as well.
    for (const char* name : {"Quit", "SweatRecapToClassic", "SweatRecapToMashup", "SweatRecapToOSC", "hud"})
        node->addConnection(StringID(name));
}

void QK_GS_Sweat_Recap::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    // Kept in a member as well as handed to the shared recap chains, so the screen can still reach
    // its state.
    m_recapState = new (MemoryId::mId_GameplayMisc) QK_GSS_Sweat_Recap();
    QK_GS_Recap::addRecapPageChains(
            *this, getSceneBatchAt(0), "sweat_recap", m_recapState,
            new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_ReviewingPerformance));
}

} // namespace QAN
