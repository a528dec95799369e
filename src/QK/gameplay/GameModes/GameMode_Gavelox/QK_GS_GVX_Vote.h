#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ScreenPictures.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_VoteSong.h"
#include "core/container/vector.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

// The next song's vote: the players choose among up to four songs until the
// vote closes; then the results are awaited, counted up on the covers over
// the vote sound's length, and the winner is marked and rewarded.
class QK_GS_GVX_Vote : public QK_GS_GVX_SingleGSS, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Vote, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    // The vote's phases are the page's.
    using GVX_VoteSongState = QK_UIPage_GVX_VoteSong::GVX_VoteSongState;
    using enum QK_UIPage_GVX_VoteSong::GVX_VoteSongState;
    static constexpr u32 NO_WINNER = 0xFFFFFFFFu;
    static constexpr u32 MAX_CHOICES = 4;

    // What one frame of the vote decides from.
    struct Frame
    {
        f64 m_now = 0.0;
        f64 m_lastVoteTime = 0.0;
        bool m_afterSong = false;
        const vector<QK_SongVoteResult>* m_results = nullptr;
    };

    // The first result strictly above every one before it, from 0 %: ties go
    // to the lower index and 0 % never wins.
    static u32 findWinner(const vector<QK_SongVoteResult>& results);
    // The percentage shown `ratio` of the way through the count-up.
    static f32 countUpValue(f64 ratio, f32 percentage);
    // The cover's text for a shown value ("%3.0f %%").
    static String8 percentageText(f32 value);
    // Whether voting for candidate `index` earns mojo; indexes past the
    // rewards list earn nothing (the rewards and the results are counted by
    // two different keys of the server's reply).
    static bool earnsMojo(const vector<QK_SongVoteInfo>& rewards, u32 index);

    QK_GS_GVX_Vote() : QK_GS_GVX_SingleGSS("gvx_songselection", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_SongSelection"); }
    // Asks for the candidates' cover pictures, then waits until they have all
    // arrived (ready or broken).
    EGSState_ReturnValue gss_prepare() override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;
    EGSState_ReturnValue gss_unprepare() override;
    EGSState_ReturnValue gss_cancel() override;
    void assetNotify(const QK_MenuAsset* asset) override;
    void ReleaseMenuAssets();

    // One frame of the states; the shown percentages of the candidates while
    // counting up, the winner once decided. True when the winner's mojo is due.
    bool step(const Frame& frame);
    // The count-up's current values, one per result (empty before).
    const vector<f32>& getShownValues() const { return m_shownValues; }
    // The vote page of the screen's page actor, or null.
    QK_UIPage_GVX_VoteSong* getVotePage() const;
    // The page's covers follow the step just made from `before`: locked and
    // computing when the vote closes, the count-up on each cover, the
    // winner marked at the end.
    void showOnPage(QK_UIPage_GVX_VoteSong& page, GVX_VoteSongState before);
    // Leaving the vote: the chosen look and the mojo marks go.
    static void exitVote(QK_UIPage_GVX_VoteSong& page);
    // The results' sound on the page's "VoteSound" child, when there is one.
    void playVoteResultSound();

    GVX_VoteSongState m_voteSongState = GVX_VoteSongState_Vote;
    u32 m_lastWinnerSong = NO_WINNER;
    // The page's sound player, held by reference: the page's scene goes
    // with the screen.
    ActorRef m_voteSound;
    f32 m_voteSoundDuration = 2.0f;
    f64 m_voteTiming = 0.0;
    u32 m_resultCount = 0;
    vector<QK_SongVoteInfo> m_mojoRewards;
    // The candidates' cover pictures, one slot per candidate.
    QK_GVX_ScreenPictures m_pictures;

private:
    vector<f32> m_shownValues;
};

} // namespace QAN
