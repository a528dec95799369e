#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// Restarts the editor module on the next map request.
class QK_GS_Editor_CheckResetModule : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Editor_CheckResetModule, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
};

} // namespace QAN
