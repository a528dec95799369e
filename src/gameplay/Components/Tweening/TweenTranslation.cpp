/*
 * Pins the class CRC at compile time and defines creation for translation instructions.
 */
#include "gameplay/Components/Tweening/TweenTranslation.h"

#include "core/memory/Memory.h"

#include <new>

namespace QAN
{

static_assert(TweenTranslation::GetClassCRCStatic() == 0x7B3BA3C4u);

QAN_IMPLEMENT_CREATION(TweenTranslation, mId_Serialization)

} // namespace QAN
