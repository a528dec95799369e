#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_CoachSelection, mId_GameplayMisc)

} // namespace QAN
