#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// Reads the loaded map's configuration, then leaves to the default screen.
class QK_GS_Editor_MapType : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Editor_MapType, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
