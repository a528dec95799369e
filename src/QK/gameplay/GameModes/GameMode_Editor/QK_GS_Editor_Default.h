#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

// Runs the loaded map: its music score, the HUD and the cursors as its
// configuration asks, until the music ends (for ever without music).
class QK_GS_Editor_Default : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Editor_Default, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
    // The module's batch joins the screen's batches (when it has none); it
    // is the module's, so the screen lets it go without deleting it.
    bool prepare(QK_GameModule* module, QK_GM_FlowNode* node) override;
    void terminate() override;
    void destroy() override;
};

} // namespace QAN
