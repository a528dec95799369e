#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_GS_PartyMaster_Remote;

// Waits for the remote screen's five widgets, asking them to announce
// themselves every frame until all have.
class QK_GSS_Prepare_PartyMaster_Remote : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Gameplay_Prepare_PartyMaster_Remote"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    QK_GS_PartyMaster_Remote* m_gameScreenRemote = nullptr;
};

} // namespace QAN
