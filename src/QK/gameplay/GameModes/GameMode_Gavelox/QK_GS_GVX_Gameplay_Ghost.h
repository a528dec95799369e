#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

namespace QAN
{

// The dance floor's solo song: the current song danced alone from its first
// beat to its end, with the HUD over it, then on through "next". Start ends
// the song early once its music runs.
class QK_GS_GVX_Gameplay_Ghost : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Gameplay_Ghost, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
};

class QK_GSS_GVX_Gameplay_Ghost : public QK_GSS_Gameplay_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_Gameplay_Ghost"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    // Success for Start once the music runs; 0 (carry on) otherwise.
    virtual EGSState_ReturnValue onButtonJustPressed(u32 button);
};

} // namespace QAN
