#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The dance floor's solo song screen. For now its class on the gameplay base
// and the first of its chains, so that its module gets ready like the
// others; the song's own chains and running state come with the dance
// floor, and nothing leads to the ghost module yet.
class QK_GS_GVX_Gameplay_Ghost : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Gameplay_Ghost, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
};

} // namespace QAN
