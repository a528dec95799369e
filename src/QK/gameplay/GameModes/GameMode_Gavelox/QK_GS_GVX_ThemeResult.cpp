/*
 * Shows the result of a community theme in two steps that share the stored scores. gss_beforeEnter
 * turns the module's raw scores into shown points, writes them on the buttons and records whether
 * the player took part. gss_processInit relies on those members, so it has to run afterwards; it
 * marks the winner and grants the mojo. The WIN marks follow the shown points, while the player's
 * own win is taken from the module's winning community.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ThemeButtons.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/Log.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_ThemeResult, mId_GameplayMisc)

QK_GS_GVX_ThemeResult::Shown QK_GS_GVX_ThemeResult::displayedScores(s32 rawA, s32 rawB)
{
    Shown shown;
    // Adding 0.5 before the floor rounds halves up: 5000 raw is 2.5 and shows 3, while 4999 shows
    // 2.
    shown.m_a = f32(std::floor(f64(rawA) / SCORE_DIVIDER + 0.5));
    shown.m_b = f32(std::floor(f64(rawB) / SCORE_DIVIDER + 0.5));
    // Raw scores 4200 and 3800 both round to 2, so the second side drops to 1. With 900 and 100
    // both round to 0, the lower one stays at 0 and the screen shows a tie.
    if (shown.m_a == shown.m_b && rawA != rawB)
    {
        f32& loser = rawA > rawB ? shown.m_b : shown.m_a;
        if (loser > 0.0f)
            loser -= 1.0f;
    }
    return shown;
}

bool QK_GS_GVX_ThemeResult::isPlayerScoreValid(f32 songScoreRatio)
{
    // The limit itself is excluded. A ratio of 0.004 gives about 53 points and counts; 0.003 gives
    // about 40 and does not.
    return f64(songScoreRatio) * SCORE_RATIO_POINTS > SCORE_VALID_POINTS;
}

bool QK_GS_GVX_ThemeResult::winsMojo(bool valid, bool ownSideWins, const Shown& shown)
{
    return valid && (ownSideWins || shown.m_a == shown.m_b);
}

EGSState_ReturnValue QK_GS_GVX_ThemeResult::gss_beforeEnter(f32)
{
    m_playerScoreValid = 0;
    findGvxThemeButtons(*this, m_CommunityBtn1, m_CommunityBtn2);
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    // Without a running module both sides count as 0, which shows as a tie.
    const Shown shown = displayedScores(module ? module->getCommunityScore(0) : 0,
                                        module ? module->getCommunityScore(1) : 0);
    m_communityAScore = shown.m_a;
    m_communityBScore = shown.m_b;
    QAN_LOG_INFO("GVX: theme result %d against %d", int(m_communityAScore), int(m_communityBScore));
    const f32 values[2] = {m_communityAScore, m_communityBScore};
    const ActorRef* buttons[2] = {&m_CommunityBtn1, &m_CommunityBtn2};
    for (u32 i = 0; i < 2; ++i)
        if (QK_UIWidgetGroup* button = gvxThemeButton(*buttons[i]))
        {
            button->updateLabel(String8("CountText"), int(values[i]));
            button->playUITapeLabel(String8("COMPUTE_RESULT"), false);
            lockGvxThemeButton(*buttons[i]);
        }
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* first = game ? game->getPlayerById(PLAYER_0) : nullptr;
    m_playerScoreValid = first && isPlayerScoreValid(first->m_songScore) ? 1 : 0;
    // The cast turns a negative id into a large number, so the one comparison rejects it along
    // with ids above 1 before it indexes `buttons`.
    if (m_playerScoreValid && module && module->isOnlineCommunityValid() && u32(module->m_communityId) < 2)
        if (QK_UIWidgetGroup* own = gvxThemeButton(*buttons[u32(module->m_communityId)]))
            own->playUITapeLabel(String8("ENABLE_PASTILLE"), false);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_ThemeResult::gss_processInit()
{
    Shown shown;
    shown.m_a = m_communityAScore;
    shown.m_b = m_communityBScore;
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        const bool ownWins = module->isOnlineCommunityValid() && module->m_communityId == module->getWinningCommunity();
        if (winsMojo(m_playerScoreValid != 0, ownWins, shown))
            module->AddMojo(eMojoGainType_GVX_ThemeWin, ~u32(0));
    }
    // Both comparisons include equality, so a tie plays WIN on both buttons.
    if (m_communityAScore >= m_communityBScore)
        if (QK_UIWidgetGroup* button = gvxThemeButton(m_CommunityBtn1))
            button->playUITapeLabel(String8("WIN"), false);
    if (m_communityAScore <= m_communityBScore)
        if (QK_UIWidgetGroup* button = gvxThemeButton(m_CommunityBtn2))
            button->playUITapeLabel(String8("WIN"), false);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
