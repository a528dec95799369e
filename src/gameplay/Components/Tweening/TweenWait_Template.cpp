/*
 * Defines a pause as a step with just the base's duration and name; it inherits the empty execute
 * and executeEnd, so time passes while the coordinates hold.
 */
#include "gameplay/Components/Tweening/TweenWait_Template.h"

#include "core/memory/Memory.h"

#include <new>
#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/Tweening/TweenWait.h"

namespace QAN
{

static_assert(TweenWait_Template::GetClassCRCStatic() == 0x44E6779Du);

QAN_IMPLEMENT_SERIALIZE(TweenWait_Template)
QAN_IMPLEMENT_CREATION(TweenWait_Template, mId_Serialization)

void TweenWait_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The pause adds no fields, so its record holds the parent's data alone.
    QAN_SERIALIZE_PARENT(TweenInstruction_Template);
}

TweenInstruction* TweenWait_Template::createTweenInstruction() const
{
    return TweenInstruction::createFor<TweenWait>(*this);
}

u32 TweenWait_Template::getInstructionClassCRC() const
{
    return TweenWait::GetClassCRCStatic();
}

} // namespace QAN
