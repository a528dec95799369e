#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_UIWidgetGroup;

// After a community theme's song: both sides' scores, the winner marked on
// its button, and the theme-win mojo for a player whose side won.
class QK_GS_GVX_ThemeResult : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_ThemeResult, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    // Server points per shown point.
    static constexpr f64 SCORE_DIVIDER = 2000.0;
    // A song score ratio scaled to points; above this the player took part.
    static constexpr f64 SCORE_RATIO_POINTS = 13333.0;
    static constexpr f64 SCORE_VALID_POINTS = 50.0;

    struct Shown
    {
        f32 m_a = 0.0f;
        f32 m_b = 0.0f;
    };
    // Rounded to the nearest shown point; when the raw scores differ but round
    // alike, the lower side shows one less (never below 0).
    static Shown displayedScores(s32 rawA, s32 rawB);
    static bool isPlayerScoreValid(f32 songScoreRatio);
    // The theme-win mojo: a valid player whose side won or tied on screen.
    static bool winsMojo(bool valid, bool ownSideWins, const Shown& shown);

    QK_GS_GVX_ThemeResult() : QK_GS_GVX_SingleGSS("GVX_ThemeResult", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_ThemeResult"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;

    f32 m_communityAScore = 0.0f;
    f32 m_communityBScore = 0.0f;
    ActorRef m_CommunityBtn1;
    ActorRef m_CommunityBtn2;
    int m_playerScoreValid = 0;
};

} // namespace QAN
