#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The chosen song's leaderboard, reached from the pre-lobby.
class QK_GS_Leaderboard : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Leaderboard, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Leaderboard();
    // Each visit counts once in the player-recap tag and adds its length to
    // the tag's leaderboard time.
    void activate(int on) override;
};

} // namespace QAN
