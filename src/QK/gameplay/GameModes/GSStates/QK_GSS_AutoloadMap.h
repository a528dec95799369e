#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Loads each map the engine's game manager is asked for into the screen's
// gameplay batch, and keeps the screen's HUD connection active while the
// loaded map's configuration is a map's. Never finishes.
class QK_GSS_AutoloadMap : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_AutoloadMap"); }
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void onLoadDone(QK_ScenesBatch* batch) override;
};

} // namespace QAN
