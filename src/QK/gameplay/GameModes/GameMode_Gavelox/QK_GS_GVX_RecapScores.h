#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "core/container/vector.h"

namespace QAN
{

class QK_GVX_PlayerPictoComponent;

// A recap of the session's scores: the session's players as pictos in the
// session-recap layout of the world map over the party-recap background;
// two seconds in, the local players' end-of-song mojo and the account
// service's dance-floor reward. The mode's flow has no node for it today:
// the interlude only knows its connection name.
class QK_GS_GVX_RecapScores : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_RecapScores, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_ONLINESCORE_MAX = 8715;
    static constexpr u32 LOCID_ONLINESCORE_NEWPOINTS = 8717;
    static constexpr f32 MOJO_DELAY = 2.0f;

    // A player of the game manager as the grant sees them.
    struct LocalPlayer
    {
        bool m_inGame = false;
        f32 m_songScore = 0.0f;
    };

    QK_GS_GVX_RecapScores() : QK_GS_GVX_SingleGSS("GVX_RecapScores") {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_RecapScores"); }
    void activate(int active) override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_beforeLeave(f32 dt) override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;

    // Counts the timer up; on the frame it reaches two seconds, the mojo of
    // the players in game and (once per entry) the reward. The mojo granted
    // on this frame, 0 on every other.
    u32 updateMojo(f32 dt, const vector<LocalPlayer>& players);

    QK_GVX_PlayerPictoComponent* m_playerPictoComponent = nullptr;
    f32 m_mojoDisplayTimer = 0.0f;
    int m_vortaPopupTriggered = 0;
};

} // namespace QAN
