#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The lobby, where the players who will dance pick their coaches. For now
// only its class: the game manager's drop-in tells a lobby on screen by it.
class QK_GS_Lobby : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Lobby, QK_GS_Page)
    QAN_DECLARE_CREATION()
};

} // namespace QAN
