/*
 * Creates the SimpleTextComponent for its template, from the gameplay template memory pool; there
 * is no SerializeImpl here because the template has no fields of its own.
 */
#include "gameplay/Components/UI/SimpleTextComponent_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(SimpleTextComponent_Template)
QAN_IMPLEMENT_CREATION(SimpleTextComponent_Template, mId_Serialization)

SimpleTextComponent_Template::~SimpleTextComponent_Template() = default;

ActorComponent* SimpleTextComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) SimpleTextComponent();
}

} // namespace QAN
