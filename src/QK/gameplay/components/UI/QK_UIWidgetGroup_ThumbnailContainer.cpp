/*
 * Keeps texture pointers by tile index and replaces them on request, without creating tiles or
 * loading pictures.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_ThumbnailContainer.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_ThumbnailContainer)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_ThumbnailContainer_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_ThumbnailContainer, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_ThumbnailContainer_Template, mId_Serialization)

void QK_UIWidgetGroup_ThumbnailContainer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup);
}

// The index must be below the current size, as the vector is never grown here: on an empty
// container even index 0 does nothing. The previous pointer is overwritten without being released.
void QK_UIWidgetGroup_ThumbnailContainer::setTexture(TextureDyn* texture, u32 index)
{
    if (index < m_textures.size())
        m_textures[index] = texture;
}

ActorComponent* QK_UIWidgetGroup_ThumbnailContainer_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroup_ThumbnailContainer();
}

} // namespace QAN
