/*
 * Pins the class CRC at compile time and defines creation for pause instructions.
 */
#include "gameplay/Components/Tweening/TweenWait.h"

#include "core/memory/Memory.h"

#include <new>

namespace QAN
{

static_assert(TweenWait::GetClassCRCStatic() == 0xB5E28870u);

QAN_IMPLEMENT_CREATION(TweenWait, mId_Serialization)

} // namespace QAN
