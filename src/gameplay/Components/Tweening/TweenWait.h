#pragma once

#include "gameplay/Components/Tweening/TweenInstruction.h"

namespace QAN
{

// The run-time side of a pause.
class TweenWait : public TweenInstruction
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenWait, TweenInstruction)
    QAN_DECLARE_CREATION()

public:
    TweenWait() = default;
};

} // namespace QAN
