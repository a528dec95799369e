#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The pre-lobby, where the chosen song's mode is picked before the lobby.
// On to the lobby it leaves through its "LeaveLobby" chain, which shows the
// how-to popup of the chosen mode first (QK_GSS_PreLobby).
class QK_GS_PreLobby : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_PreLobby, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_PreLobby();
    void setupStateChains() override;
    QK_GSState* makePageState() override;
};

} // namespace QAN
