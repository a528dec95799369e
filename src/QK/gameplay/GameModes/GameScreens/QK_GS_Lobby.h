#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The lobby, where the players who will dance pick their coaches; the game
// manager's drop-in tells a lobby on screen by its class. Its page starts
// the dance behind "next" once that is loaded.
class QK_GS_Lobby : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Lobby, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Lobby();
    QK_GSState* makePageState() override;
};

} // namespace QAN
