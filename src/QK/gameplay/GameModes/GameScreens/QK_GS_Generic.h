#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// Plays whatever map the engine's game manager is asked to load, with the
// song's media on the gameplay score but no scoring, and shows the HUD when
// the map's configuration is a map's. Made by the screen factory only.
class QK_GS_Generic : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Generic, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void createFlowConnections(QK_GM_FlowNode* node) override;
    void createSceneBatches() override;
    void setupStateChains() override;
};

} // namespace QAN
