#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"

namespace QAN
{

// The classic song: resumes the gameplay score once it is ready and ends
// when the score has played out.
class QK_GSS_Gameplay_Classic : public QK_GSS_Gameplay_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_Gameplay_Classic"); }
    EGSState_ReturnValue process(f32 dt) override;
};

} // namespace QAN
