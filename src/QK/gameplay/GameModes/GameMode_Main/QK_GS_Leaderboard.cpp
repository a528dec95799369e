#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Leaderboard.h"

#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
const char* const s_LeaderboardConnections[] = {nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Leaderboard, mId_GameplayMisc)

QK_GS_Leaderboard::QK_GS_Leaderboard() : QK_GS_MenuPage("Leaderboard", "leaderboard", "ui_pag_leaderboard", s_LeaderboardConnections, 0) {}

} // namespace QAN
