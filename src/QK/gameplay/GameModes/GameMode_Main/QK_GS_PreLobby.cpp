#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_PreLobby.h"

#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
const char* const s_PreLobbyConnections[] = {"qktvhome", "shopcut", "leaderboard", "onlineupsell", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_PreLobby, mId_GameplayMisc)

QK_GS_PreLobby::QK_GS_PreLobby() : QK_GS_MenuPage("PreLobby", "prelobby", "UI_PagePreLobby", s_PreLobbyConnections, 0) {}

} // namespace QAN
