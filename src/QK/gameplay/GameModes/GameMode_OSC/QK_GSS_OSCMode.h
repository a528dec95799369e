#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Switches the game manager's choreography mode to its value and passes.
class QK_GSS_OSCMode : public QK_GSState
{
public:
    explicit QK_GSS_OSCMode(s32 mode) : m_mode(mode) {}
    String8 getName() const override { return String8("QK_GSS_OSCMode"); }
    EGSState_ReturnValue process(f32 dt) override;

    s32 m_mode;
};

} // namespace QAN
