#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

namespace QAN
{

class TextureDyn;

// The clip tiles of one gallery, given to the owning page by index. In this
// build no gallery fills it: the clip viewer only clears its first picture,
// which is why a picture set past the tiles it holds is ignored.
class QK_UIWidgetGroup_ThumbnailContainer : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_ThumbnailContainer, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // A null texture shows none.
    virtual void setTexture(TextureDyn* texture, u32 index);
    u32 getThumbnailCount() const { return u32(m_textures.size()); }

    vector<TextureDyn*> m_textures;
};

class QK_UIWidgetGroup_ThumbnailContainer_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_ThumbnailContainer_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroup_ThumbnailContainer::GetClassCRCStatic(); }
};

} // namespace QAN
