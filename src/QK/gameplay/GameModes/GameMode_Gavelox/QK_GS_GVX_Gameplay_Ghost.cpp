#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Gameplay_Ghost, mId_Serialization)

} // namespace QAN
