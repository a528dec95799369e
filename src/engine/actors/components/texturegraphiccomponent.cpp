#include "engine/actors/components/texturegraphiccomponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(TextureGraphicComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicMaterial)
QAN_IMPLEMENT_SERIALIZE(TextureGraphicComponent)

void TextureGraphicMaterial::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_diffuseTexture);
}

void TextureGraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_anchor);
        QAN_SERIALIZE_OBJECT(m_materialSerializable);
        QAN_SERIALIZE_MEMBER(m_spriteIndex);
    }
    serializer->closeCondition();
}

} // namespace QAN
