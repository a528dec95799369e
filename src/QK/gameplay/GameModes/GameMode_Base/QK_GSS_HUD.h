#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_ScenesBatch_Layers;

// Holds the HUD's active chain while the HUD shows: on entry it switches on
// the layers the gameplay module and the options call for, on exit every
// layer goes off.
class QK_GSS_HUD : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_HUD"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnRunning; }
    EGSState_ReturnValue terminate() override;

    // On: both batches on, then the common layers the module does not use
    // off again. Off: both batches off, all their layers with them.
    void activateLayers(int on);
    // The fitness module's lyrics: the on-stage ones when the workout's
    // current song is an on-stage song, the normal ones otherwise.
    void configureSweat(QK_ScenesBatch_Layers* batch);
};

} // namespace QAN
