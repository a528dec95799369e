#pragma once

#include "gameplay/Components/Tweening/TweenInstruction.h"

namespace QAN
{

// A step that moves: the run-time side of a translation template.
class TweenTranslation : public TweenInstruction
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenTranslation, TweenInstruction)
    QAN_DECLARE_CREATION()

public:
    TweenTranslation() = default;
};

} // namespace QAN
