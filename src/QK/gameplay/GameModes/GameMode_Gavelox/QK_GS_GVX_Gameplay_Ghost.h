#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The dance floor's solo song screen. For now only its class on the
// gameplay base: its own chains and running state come with the dance
// floor, so nothing leads to the ghost module yet.
class QK_GS_GVX_Gameplay_Ghost : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Gameplay_Ghost, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()
};

} // namespace QAN
