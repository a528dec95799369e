#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachResult.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_CoachResult, mId_GameplayMisc)

void QK_GS_GVX_CoachResult::computeValues(u32 count, const s32 raw[MAX_COACHES], s32 winner)
{
    m_activeCoachesCount = count < MAX_COACHES ? count : MAX_COACHES;
    m_maxScore = 0;
    bool tie = false;
    for (u32 i = 0; i < m_activeCoachesCount; ++i)
    {
        const f64 rounded = std::floor(f64(raw[i]) / QK_GS_GVX_ThemeResult::SCORE_DIVIDER + 0.5);
        const u32 value = rounded > 0.0 ? u32(rounded) : 0;
        m_coachesActorsTarget[i] = value;
        if (value > m_maxScore)
        {
            m_maxScore = value;
            tie = false;
        }
        else if (value == m_maxScore)
            tie = true;
    }
    if (!tie || winner < 0 || u32(winner) >= m_activeCoachesCount)
        return;
    for (u32 i = 0; i < m_activeCoachesCount; ++i)
        if (m_coachesActorsTarget[i] == m_maxScore && raw[i] < raw[winner] && m_coachesActorsTarget[i] > 0)
            --m_coachesActorsTarget[i];
}

bool QK_GS_GVX_CoachResult::winsBonus(s32 community, s32 winner) const
{
    if (!m_playerScoreValid || community < 0 || u32(community) >= m_activeCoachesCount)
        return false;
    return community == winner || m_coachesActorsTarget[community] == m_maxScore;
}

EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_beforeEnter(f32)
{
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* first = game ? game->getPlayerById(PLAYER_0) : nullptr;
    m_playerScoreValid = first && QK_GS_GVX_ThemeResult::isPlayerScoreValid(first->m_songScore) ? 1 : 0;
    s32 raw[MAX_COACHES] = {};
    const u32 count = playlist ? playlist->getCurrentSongCoachCount() : 0;
    for (u32 i = 0; i < MAX_COACHES && i < count; ++i)
        raw[i] = module ? module->getCommunityScore(i) : 0;
    computeValues(count, raw, module ? s32(module->getWinningCommunity()) : -1);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_processInit()
{
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        if (module->isOnlineCommunityValid() &&
            winsBonus(s32(module->m_communityId), s32(module->getWinningCommunity())))
            module->AddMojo(eMojoGainType_GVX_CoachWin, ~u32(0));
    return EGSState_ReturnSuccess;
}

} // namespace QAN
