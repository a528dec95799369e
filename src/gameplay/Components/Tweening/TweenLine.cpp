/*
 * Pins the class CRC at compile time and defines creation for straight-move instructions.
 */
#include "gameplay/Components/Tweening/TweenLine.h"

#include "core/memory/Memory.h"

#include <new>

namespace QAN
{

static_assert(TweenLine::GetClassCRCStatic() == 0xC32163ACu);

QAN_IMPLEMENT_CREATION(TweenLine, mId_Serialization)

} // namespace QAN
