#pragma once

#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"

namespace QAN
{

// The on-stage song runs exactly as a classic one: the score resumes once
// ready and the state ends when it has played out.
class QK_GSS_OSC_Gameplay : public QK_GSS_Gameplay_Classic
{
public:
    String8 getName() const override { return String8("QK_GSS_OSC_Gameplay"); }
};

} // namespace QAN
