/*
 * Steps a small state machine that holds the screen from the end of a song until the interlude's
 * next screen is ready. On each gss_process call, readFrame copies what the singletons say into a
 * Frame, step decides from that copy alone, and gss_process carries out the answer. step moves at
 * most one state per frame and keeps its progress in m_waitingState, so gss_beforeEnter must reset
 * it before the first step.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingRecap.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Interlude.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/Log.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_WaitingRecap, mId_GameplayMisc)

QK_GS_GVX_WaitingRecap::Frame QK_GS_GVX_WaitingRecap::readFrame()
{
    // A missing singleton leaves its fields at their defaults: without the module the song counts
    // as not playing, and without the interlude the next screen is not ready, so the wait goes on.
    Frame f;
    f.m_now = QK_Playlist::getLocalTime();
    if (const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        f.m_songPlaying = module->isSongPlaying();
        f.m_afterSong = module->isAfterSong();
        f.m_canGetCommunityScore = module->canGetCommunityScore();
        f.m_canGetTopPlayer = module->canGetTopPlayer();
    }
    if (QK_GS_GVX_Interlude* interlude = QK_GS_GVX_Interlude::getRunning())
    {
        f.m_hasNextScreen = interlude->WaitingRecap_hasNextScreen();
        f.m_nextScreenReady = interlude->WaitingRecap_nextScreenIsReady();
        // The end time is filled through the reference; step looks at it only when the returned
        // flag is true.
        f.m_hasWorldRecap = interlude->WaitingRecap_findWorldRecapEndTime(f.m_worldRecapEnd);
    }
    if (const QK_Playlist* playlist = QK_Playlist::getptr())
    {
        f.m_worldRecapStart = playlist->getWorldRecapStartTime();
        f.m_recapRequestTime = playlist->getRecapRequestTime();
        f.m_sessionRecapStart = playlist->getSessionRecapStartTime();
        f.m_hasCommunityStats = playlist->hasCurrentThemeCommunityStats();
        f.m_scoreExpired = playlist->hasScoreExpired();
    }
    return f;
}

QK_GS_GVX_WaitingRecap::EStepResult QK_GS_GVX_WaitingRecap::step(const Frame& f)
{
    // The community wait applies only after a song that has stats, and it lapses at the session
    // recap's start.
    const bool communityReady = !f.m_afterSong || !f.m_hasCommunityStats || f.m_now >= f.m_sessionRecapStart;
    // With a world recap starting at 100.0 and a lead of 10.0, the window is open once the time
    // passes 90.0.
    const bool worldWindow = f.m_afterSong && f.m_now > f.m_worldRecapStart - WORLD_WINDOW_LEAD;
    const bool worldOver = !f.m_hasWorldRecap || f.m_now > f.m_worldRecapEnd;
    switch (m_waitingState)
    {
    case WaitSongEnd:
        if (!f.m_songPlaying)
            m_waitingState = f.m_hasNextScreen ? WaitRecapRequest : WaitNextScreen;
        return Step_Wait;
    case WaitRecapRequest:
        if (worldOver)
        {
            // With no world recap, or one already over, the score step is skipped altogether.
            m_waitingState = WaitNextScreen;
            return Step_Wait;
        }
        if (f.m_now > f.m_recapRequestTime)
        {
            // The state moves on before the result is returned, so Step_SendScore comes out at
            // most once per entry.
            m_waitingState = WaitCommunityScores;
            return f.m_scoreExpired ? Step_Wait : Step_SendScore;
        }
        return Step_Wait;
    case WaitCommunityScores:
        if (communityReady || f.m_canGetCommunityScore)
            m_waitingState = worldWindow ? WaitTopPlayers : WaitNextScreen;
        return Step_Wait;
    case WaitTopPlayers:
        if (worldOver)
            m_waitingState = WaitNextScreen;
        else if (f.m_canGetTopPlayer)
        {
            if (!m_dancerCardsRequested)
            {
                m_dancerCardsRequested = 1;
                m_dancerCardsRequestTime = f.m_now;
            }
            m_waitingState = WaitNextScreen;
        }
        return Step_Wait;
    default:
        return f.m_nextScreenReady ? Step_Done : Step_Wait;
    }
}

EGSState_ReturnValue QK_GS_GVX_WaitingRecap::gss_beforeEnter(f32)
{
    m_waitingState = WaitSongEnd;
    m_dancerCardsRequested = 0;
    m_dancerCardsRequestTime = 0.0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_WaitingRecap::gss_process(f32)
{
    const EStepResult result = step(readFrame());
    if (result == Step_SendScore)
        if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        {
            const QK_Playlist* playlist = QK_Playlist::getptr();
            // The community is filled in before the score update, with an empty song name when
            // there is no playlist.
            if (!module->isOnlineCommunityValid())
                module->setOnlineCommunity(0, playlist ? playlist->getCurrentSongName() : String8());
            module->updateOnlinePlayerScore(0, 0, 1, 0);
            QAN_LOG_INFO("GVX: the final score is sent");
        }
    return result == Step_Done ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

} // namespace QAN
