/*
 * Configures a menu page whose ordinary chains come from the base class and whose exit to the
 * lobby is a chain of its own. The page state made here and that chain are tied by the name
 * "LeaveLobby" alone, so the two must be renamed together.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_PreLobby.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowHowto.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_PreLobby.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
// The null entry ends the list, which is passed without a length. "shopcut" and "leaderboard"
// match rows of QK_GameModule_Main's connection table.
const char* const s_PreLobbyConnections[] = {"qktvhome", "shopcut", "leaderboard", "onlineupsell", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_PreLobby, mId_GameplayMisc)

QK_GS_PreLobby::QK_GS_PreLobby() : QK_GS_MenuPage("PreLobby", "prelobby", "UI_PagePreLobby", s_PreLobbyConnections, 0) {}

void QK_GS_PreLobby::setupStateChains()
{
    QK_GS_MenuPage::setupStateChains();
    // The way out to the lobby; its page state switches it on for "next".
    addStateChain("LeaveLobby");
    addStateToChain("LeaveLobby", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowHowto(SongGameMode_Max));
    addStateToChain("LeaveLobby", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("LeaveLobby", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    // No screen status starts this chain, so it stays idle until it is switched on by name.
    setChainStartingStatus("LeaveLobby", EGSStatus_None, 0);
}

QK_GSState* QK_GS_PreLobby::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_PreLobby();
}

} // namespace QAN
