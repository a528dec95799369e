/*
 * Builds a screen whose real work sits in its active loop, where one state polls for a new map
 * request. The init, prepare, enter and unprepare chains just move on to the next status, and
 * leaving unprepares the screen.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_CheckResetModule.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_CheckResetModule.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Editor_CheckResetModule, mId_Serialization)

void QK_GS_Editor_CheckResetModule::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    for (const char* chain : {"Init", "Prepare", "Enter", "Unprepare"})
        addStateToChain(chain, new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Editor_CheckResetModule());
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

} // namespace QAN
