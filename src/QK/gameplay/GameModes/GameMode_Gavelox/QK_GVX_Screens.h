#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Ingame.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Song.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Transition.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Informations.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_LiveGroup.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapScores.h"

#include <initializer_list>

namespace QAN
{

class QK_GSState;

// The chains of a floor screen that is not on the single-state base and has
// no loading of its own: it goes through init, prepare and enter at once,
// runs `mainLoop` (none: it stays in its main loop until the flow moves it
// on), and unprepares itself once it has left.
void setupGvxPlainChains(QK_GameScreen& screen, QK_GSState* mainLoop);
// The same states, into chains the screen's base has already made.
void addGvxPlainStates(QK_GameScreen& screen, QK_GSState* mainLoop);

// The chains of a screen on one UI scene of the configuration: loaded at
// init into the batch `batchName`, shown on entering and hidden on leaving,
// with `mainLoop` (in order, owned by the screen) between them.
void setupGvxSceneChains(QK_GameScreen& screen, const char* batchName, const char* uiScene, int fullLoad,
                         std::initializer_list<QK_GSState*> mainLoop);

} // namespace QAN
