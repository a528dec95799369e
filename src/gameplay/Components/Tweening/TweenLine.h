#pragma once

#include "gameplay/Components/Tweening/TweenTranslation.h"

namespace QAN
{

// The run-time side of a straight move.
class TweenLine : public TweenTranslation
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenLine, TweenTranslation)
    QAN_DECLARE_CREATION()

public:
    TweenLine() = default;
};

} // namespace QAN
