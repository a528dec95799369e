#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"

namespace QAN
{

// The floor's first screen after a song, and the fallback when nothing else
// is planned: it sends the song's final score once the server asks for
// recaps, waits for the community and world results, and ends as soon as
// the interlude's next screen is ready.
class QK_GS_GVX_WaitingRecap : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_WaitingRecap, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    enum EWaitingState : u32
    {
        WaitSongEnd = 0,
        WaitRecapRequest = 1,
        WaitCommunityScores = 2,
        WaitTopPlayers = 3,
        WaitNextScreen = 4,
    };
    // The world window opens this long before the world recap.
    static constexpr f64 WORLD_WINDOW_LEAD = 10.0;

    // What one frame decides from.
    struct Frame
    {
        f64 m_now = 0.0;
        bool m_songPlaying = false;
        bool m_afterSong = false;
        bool m_hasNextScreen = false;
        bool m_nextScreenReady = false;
        bool m_hasWorldRecap = false;
        f64 m_worldRecapEnd = 0.0;
        f64 m_worldRecapStart = 0.0;
        f64 m_recapRequestTime = 0.0;
        f64 m_sessionRecapStart = 0.0;
        bool m_hasCommunityStats = false;
        bool m_scoreExpired = false;
        bool m_canGetCommunityScore = false;
        bool m_canGetTopPlayer = false;
    };
    enum EStepResult : u32
    {
        Step_Wait = 0,
        Step_SendScore = 1, // send the final score now, then wait
        Step_Done = 2,
    };

    QK_GS_GVX_WaitingRecap() : QK_GS_GVX_SingleGSS("GVX_WaitingRecap", 0) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_WaitingRecap"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;

    // One frame of the states.
    EStepResult step(const Frame& frame);
    // The frame as the interlude, the playlist and the module give it.
    static Frame readFrame();

    u32 m_waitingState = WaitSongEnd;
    int m_dancerCardsRequested = 0;
    f64 m_dancerCardsRequestTime = 0.0;
};

} // namespace QAN
