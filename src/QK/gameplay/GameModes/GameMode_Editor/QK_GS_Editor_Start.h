#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// Waits for a map request and loads the map into the editor's batch, then
// starts the map-type and check-reset screens.
class QK_GS_Editor_Start : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Editor_Start, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
