#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/Managers/EGameModule.h"

namespace QAN
{

// Chooses the gameplay module the next song is played in.
class QK_GSS_SetCurrentGPModule : public QK_GSState
{
public:
    explicit QK_GSS_SetCurrentGPModule(EGameModule module) : m_gpModule(module) {}
    String8 getName() const override { return String8("QK_GSS_SetCurrentGPModule"); }
    EGSState_ReturnValue init() override;

    EGameModule m_gpModule;
};

} // namespace QAN
