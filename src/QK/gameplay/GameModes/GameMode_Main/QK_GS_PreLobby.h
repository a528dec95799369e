#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The pre-lobby, where the chosen song's mode is picked before the lobby.
class QK_GS_PreLobby : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_PreLobby, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_PreLobby();
};

} // namespace QAN
