#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The dance floor's coach choice, a lobby of its own. For now only its
// class: the game manager's drop-in tells it apart from the other lobbies.
class QK_GS_GVX_CoachSelection : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_CoachSelection, QK_GS_Page)
    QAN_DECLARE_CREATION()
};

} // namespace QAN
