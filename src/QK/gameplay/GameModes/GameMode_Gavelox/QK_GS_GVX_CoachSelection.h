#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"

namespace QAN
{

// The dance floor's coach choice, a lobby of its own: the game manager's
// drop-in tells it apart from the other lobbies. Its choosing comes with the
// floor's songs; for now it stands in the flow on its scene.
class QK_GS_GVX_CoachSelection : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_CoachSelection, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    QK_GS_GVX_CoachSelection() : QK_GS_GVX_SingleGSS("GVX_CoachSelection", 1) {}
};

} // namespace QAN
