/*
 * Specialises the common menu page for the lobby, supplying its names, one extra connection and
 * its own main-loop state.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Lobby.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Lobby.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
// The null ends the loop in QK_GS_MenuPage::createFlowConnections, and the base keeps this
// pointer, so the array needs static lifetime.
const char* const s_LobbyConnections[] = {"lobby2cvf", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Lobby, mId_GameplayMisc)

QK_GS_Lobby::QK_GS_Lobby() : QK_GS_MenuPage("Lobby", "lobby", "UI_PageLobby", s_LobbyConnections, 0) {}

QK_GSState* QK_GS_Lobby::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Lobby();
}

} // namespace QAN
