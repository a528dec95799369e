#include "QK/gameplay/GameModes/GameScreens/QK_GS_Lobby.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Lobby, mId_GameplayMisc)

} // namespace QAN
