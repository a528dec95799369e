/*
 * Runs the song vote from the open choice to the marked winner. On each call gss_process packs the
 * clock, the module's state and the playlist's results into a Frame, lets step advance the vote,
 * and has showOnPage translate the change of state into widget calls. The states follow one order,
 * Vote, WaitResult, ShowResults and ShowWinner, and only a new entry starts over. Cover pictures
 * are requested in gss_prepare and released on unprepare, cancel or terminate.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Vote.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Interlude.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_VoteSong.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Vote, mId_GameplayMisc)

u32 QK_GS_GVX_Vote::findWinner(const vector<QK_SongVoteResult>& results)
{
    // The strict comparison keeps the first of equal results: 40, 40 and 20 give index 0. An empty
    // list, or one with nothing above 0, gives NO_WINNER.
    u32 winner = NO_WINNER;
    f32 best = 0.0f;
    for (u32 i = 0; i < results.size(); ++i)
        if (results[i].m_percentage > best)
        {
            best = results[i].m_percentage;
            winner = i;
        }
    return winner;
}

f32 QK_GS_GVX_Vote::countUpValue(f64 ratio, f32 percentage)
{
    // Halfway through, 45 percent gives 22.5 and shows 23. The cap holds the value at 45 when a
    // late frame brings the ratio above 1.
    return f32(std::floor(std::min(ratio * f64(percentage), f64(percentage)) + 0.5));
}

String8 QK_GS_GVX_Vote::percentageText(f32 value)
{
    char text[32];
    // The number is padded to three places, so 7 and 100 give texts of equal length.
    std::snprintf(text, sizeof text, "%3.0f %%", f64(value));
    return String8(text);
}

bool QK_GS_GVX_Vote::earnsMojo(const vector<QK_SongVoteInfo>& rewards, u32 index)
{
    // The index is tested first because the reward list may be empty or shorter than the results.
    return index < rewards.size() && rewards[index].m_mojoReward != 0;
}

// Moves the vote on by at most one state per call. It returns true only on the call that enters
// ShowWinner with a rewarded winner, so the caller grants the mojo once per vote.
bool QK_GS_GVX_Vote::step(const Frame& f)
{
    switch (m_voteSongState)
    {
    case GVX_VoteSongState_Vote:
        if (f.m_now >= f.m_lastVoteTime)
        {
            m_voteSongState = GVX_VoteSongState_WaitResult;
            if (QK_GS_GVX_Interlude* interlude = QK_GS_GVX_Interlude::getRunning())
                interlude->PlayOnBannerCountdown(QK_GS_GVX_Interlude::TAPELABEL_COUNTDOWN_ENTER);
        }
        return false;
    case GVX_VoteSongState_WaitResult:
        // The results of this vote come with the next song's data; until the
        // module leaves its after-song state they may still be the last ones.
        if (f.m_afterSong)
            return false;
        m_lastWinnerSong = NO_WINNER;
        // The count is fixed here for the rest of the vote. While the list is empty the state
        // stays at WaitResult and the next call looks again.
        m_resultCount = f.m_results ? f.m_results->size() : 0;
        if (m_resultCount == 0)
            return false;
        m_lastWinnerSong = findWinner(*f.m_results);
        if (QK_GS_GVX_Interlude* interlude = QK_GS_GVX_Interlude::getRunning())
            interlude->PlayOnBannerCountdown(QK_GS_GVX_Interlude::TAPELABEL_COUNTDOWN_ENTER);
        m_voteSongState = GVX_VoteSongState_ShowResults;
        m_voteTiming = f.m_now;
        // One zero per result, so the labels start at 0 percent on the call that enters
        // ShowResults.
        m_shownValues.clear();
        for (u32 i = 0; i < m_resultCount; ++i)
            m_shownValues.push_back(0.0f);
        return false;
    case GVX_VoteSongState_ShowResults:
    {
        // The count-up lasts as long as m_voteSoundDuration. With a duration of 4, one second in
        // gives 0.25, and a result of 60 shows 15.
        const f64 ratio = (f.m_now - m_voteTiming) / f64(m_voteSoundDuration);
        // The list is read anew from the playlist on each call, so its present size limits the
        // loop too. Values it no longer covers keep what they last showed.
        const u32 count = f.m_results ? std::min(m_resultCount, f.m_results->size()) : 0;
        for (u32 i = 0; i < count && i < m_shownValues.size(); ++i)
            m_shownValues[i] = countUpValue(ratio, (*f.m_results)[i].m_percentage);
        // Tested after the values are set, so the last step holds the full percentages.
        if (ratio < 1.0)
            return false;
        m_voteSongState = GVX_VoteSongState_ShowWinner;
        return m_lastWinnerSong != NO_WINNER && earnsMojo(m_mojoRewards, m_lastWinnerSong);
    }
    default:
        return false;
    }
}

EGSState_ReturnValue QK_GS_GVX_Vote::gss_prepare()
{
    // The first call sends the requests and returns Running; later calls only check whether the
    // pictures have arrived.
    if (!m_pictures.m_requestsMade)
    {
        const QK_Playlist* playlist = QK_Playlist::getptr();
        const u32 count = playlist ? std::min(playlist->getNextSongs().size(), MAX_CHOICES) : 0;
        for (u32 i = 0; i < count; ++i)
            m_pictures.request(i, playlist->getNextSongChoiceId(i), MenuAssetType_Cover, this, "default");
        m_pictures.setRequested(count);
        QAN_LOG_INFO("GVX: vote asks %u cover pictures", count);
        return EGSState_ReturnRunning;
    }
    return m_pictures.allArrived() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

void QK_GS_GVX_Vote::assetNotify(const QK_MenuAsset* asset) { m_pictures.notify(asset); }

void QK_GS_GVX_Vote::ReleaseMenuAssets() { m_pictures.release(this); }

EGSState_ReturnValue QK_GS_GVX_Vote::gss_unprepare()
{
    ReleaseMenuAssets();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Vote::gss_cancel()
{
    if (QK_UIPage_GVX_VoteSong* page = getVotePage())
        exitVote(*page);
    ReleaseMenuAssets();
    return EGSState_ReturnSuccess;
}

// Starts a fresh vote. The state, winner, shown values and rewards are members that outlive a
// visit, so what an earlier vote left is cleared here.
EGSState_ReturnValue QK_GS_GVX_Vote::gss_beforeEnter(f32)
{
    // The vote is on screen: the playlist knows it until the screen has left.
    if (QK_Playlist* playlist = QK_Playlist::getptr())
        playlist->m_voteTime = 1;
    if (const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        if (const Actor* map = module->m_backgroundWorldMap.getActor())
            if (QK_GVX_WorldMapComponent* world = map->GetComponent<QK_GVX_WorldMapComponent>())
                world->setAutoScroll(1);
    m_voteSongState = GVX_VoteSongState_Vote;
    m_lastWinnerSong = NO_WINNER;
    m_resultCount = 0;
    m_shownValues.clear();
    m_mojoRewards.clear();
    const Actor* sound = findPageChild("VoteSound");
    // An actor without a SoundComponent leaves the ref empty, and the result sound is then
    // skipped.
    m_voteSound = sound && sound->GetComponent<SoundComponent>() ? ActorRef(sound->getRef()) : ActorRef();
    // The rewards are copied on entry, so the win is later judged by the same list that marks the
    // covers here, even if the playlist's own changes. Without a list no cover is marked and no
    // mojo is earned.
    if (const QK_Playlist* playlist = QK_Playlist::getptr())
        if (const vector<QK_SongVoteInfo>* rewards = playlist->getVoteMojoRewards())
            m_mojoRewards = *rewards;
    if (QK_UIPage_GVX_VoteSong* page = getVotePage())
        for (u32 i = 0; i < m_mojoRewards.size() && i < MAX_CHOICES; ++i)
            if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = page->getButtonCover(i))
                if (earnsMojo(m_mojoRewards, i))
                    cover->playUITapeLabel(String8("ENABLE_MOJO"), false);
    return EGSState_ReturnSuccess;
}

QK_UIPage_GVX_VoteSong* QK_GS_GVX_Vote::getVotePage() const
{
    const Actor* page = getRelatedPage();
    return page ? page->GetComponent<QK_UIPage_GVX_VoteSong>() : nullptr;
}

// `before` is the state ahead of step. Comparing it with the present state makes the one-time
// changes run on a single call, while the percentages are rewritten during the whole count-up.
void QK_GS_GVX_Vote::showOnPage(QK_UIPage_GVX_VoteSong& page, GVX_VoteSongState before)
{
    const String8 computeText("Compute_Text");
    if (before == GVX_VoteSongState_Vote && m_voteSongState == GVX_VoteSongState_WaitResult)
    {
        page.setVoteState(GVX_VoteSongState_WaitResult, 0);
        for (u32 i = 0; i < MAX_CHOICES; ++i)
            if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = page.getButtonCover(i))
            {
                cover->playUITapeLabel(String8("COMPUTE"), false);
                cover->setLocked(1);
                cover->clearLabel(computeText);
            }
        return;
    }
    if (before == GVX_VoteSongState_WaitResult && m_voteSongState == GVX_VoteSongState_ShowResults)
        page.setVoteState(GVX_VoteSongState_ShowResults, 0);
    // The second test includes the call that has just moved on to ShowWinner; without it the final
    // percentages would not reach the labels.
    if (m_voteSongState == GVX_VoteSongState_ShowResults || before == GVX_VoteSongState_ShowResults)
        for (u32 i = 0; i < m_shownValues.size() && i < MAX_CHOICES; ++i)
            if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = page.getButtonCover(i))
                cover->updateLabel(computeText, percentageText(m_shownValues[i]));
    if (before != GVX_VoteSongState_ShowResults || m_voteSongState != GVX_VoteSongState_ShowWinner)
        return;
    for (u32 i = 0; i < m_resultCount && i < MAX_CHOICES; ++i)
        if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = page.getButtonCover(i))
        {
            if (page.m_currentSelection == i)
                cover->playUITapeLabel(String8("UNSELECT"), false);
            // Only covers that got ENABLE_MOJO on entry need it taken back.
            if (earnsMojo(m_mojoRewards, i))
                cover->playUITapeLabel(String8("DISABLE_MOJO"), false);
        }
    // Comes after the loop, so the player's own selection is undone before the winner is marked.
    // The index is NO_WINNER when no result was above 0.
    page.setWinnerButton(m_lastWinnerSong);
}

// Undoes selection and mojo marks on each cover without looking at the state, since a cancel can
// come before the winner was shown.
void QK_GS_GVX_Vote::exitVote(QK_UIPage_GVX_VoteSong& page)
{
    for (u32 i = 0; i < MAX_CHOICES; ++i)
        if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = page.getButtonCover(i))
        {
            if (page.m_currentSelection == i)
                cover->playUITapeLabel(String8("UNSELECT"), false);
            cover->playUITapeLabel(String8("DISABLE_MOJO"), false);
        }
}

void QK_GS_GVX_Vote::playVoteResultSound()
{
    const Actor* actor = m_voteSound.getActor();
    SoundComponent* sound = actor ? actor->GetComponent<SoundComponent>() : nullptr;
    if (!sound)
        return;
    const SoundHandle handle = sound->playSound(StringID("voteresult"), u32(-1), nullptr, StringID::Invalid, 1, 0);
    QAN_LOG_INFO("GVX: vote result sound %s", handle.isValid() ? "played" : "missing");
}

EGSState_ReturnValue QK_GS_GVX_Vote::gss_processTerminate()
{
    if (QK_UIPage_GVX_VoteSong* page = getVotePage())
        exitVote(*page);
    ReleaseMenuAssets();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Vote::gss_afterLeave(f32)
{
    if (QK_UIPage_GVX_VoteSong* page = getVotePage())
        for (u32 i = 0; i < MAX_CHOICES; ++i)
            if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = page->getButtonCover(i))
            {
                cover->setSelected(0);
                cover->stopPreview();
            }
    // Outside the page test, so the flag set on entry is cleared even when the page is gone.
    if (QK_Playlist* playlist = QK_Playlist::getptr())
        playlist->m_voteTime = 0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Vote::gss_process(f32)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    Frame f;
    f.m_now = QK_Playlist::getLocalTime();
    f.m_lastVoteTime = playlist ? playlist->getLastVoteTime() : 0.0;
    f.m_afterSong = module && module->isAfterSong();
    f.m_results = playlist ? &playlist->getLastSongsVoteResults() : nullptr;
    // Kept before step changes it, because the sound, the page and the log all react to the
    // difference.
    const GVX_VoteSongState before = m_voteSongState;
    // step stands first in the condition so that it runs without a module too; the other way
    // round, the vote would stand still.
    if (step(f) && module)
        module->AddMojo(eMojoGainType_GVX_VoteWin, ~u32(0));
    // Starts on the call in which step sets m_voteTiming, so the sound and the count-up begin
    // together.
    if (before == GVX_VoteSongState_WaitResult && m_voteSongState == GVX_VoteSongState_ShowResults)
        playVoteResultSound();
    if (QK_UIPage_GVX_VoteSong* page = getVotePage())
        showOnPage(*page, before);
    if (before != m_voteSongState)
        QAN_LOG_INFO("GVX: vote state %u%s", u32(m_voteSongState),
                     m_voteSongState == GVX_VoteSongState_ShowWinner ? " (winner shown)" : "");
    if (before != m_voteSongState && m_voteSongState == GVX_VoteSongState_ShowWinner)
        for (u32 i = 0; i < m_shownValues.size(); ++i)
            QAN_LOG_INFO("GVX: vote result %u: %s%s", i, percentageText(m_shownValues[i]).cStr(),
                         i == m_lastWinnerSong ? " (winner)" : "");
    // Showing the winner does not end this state; the screen stays until it is ended from
    // elsewhere.
    return EGSState_ReturnRunning;
}

} // namespace QAN
