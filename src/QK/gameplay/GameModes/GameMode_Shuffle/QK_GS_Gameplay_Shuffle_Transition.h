#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// Between two shuffled songs: waits until the next song is prepared behind
// "next", then hands over to it.
class QK_GS_Gameplay_Shuffle_Transition : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Shuffle_Transition, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
};

} // namespace QAN
