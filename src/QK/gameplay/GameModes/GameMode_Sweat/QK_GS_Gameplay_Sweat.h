#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"

namespace QAN
{

// A classic song danced as part of a workout: the workout timer runs while
// it plays, the first player's Start ends it once the music runs, and
// leaving moves the workout playlist on.
class QK_GSS_Sweat_Gameplay : public QK_GSS_Gameplay_Classic
{
public:
    String8 getName() const override { return String8("QK_GSS_Sweat_Gameplay"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
};

// The workout's own song screen. The workout flow shows the classic screen;
// a flow that wants the timer and the skip button uses this one.
class QK_GS_Gameplay_Sweat : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Sweat, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
};

} // namespace QAN
