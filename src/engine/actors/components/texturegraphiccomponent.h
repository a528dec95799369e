#pragma once

#include "core/file/Path.h"
#include "engine/actors/components/graphiccomponent.h"

namespace QAN
{

// The instance material of a textured quad: for now its diffuse texture.
struct TextureGraphicMaterial
{
    QAN_DECLARE_SERIALIZE()

    Path m_diffuseTexture;
};

// Draws one textured quad. What spawners and their archives use of it so
// far: the texture file, the anchor and the atlas sprite.
class TextureGraphicComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureGraphicComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    // The anchor of the quad on the actor's position.
    enum TextureAnchor : s32
    {
        TEXTURE_ANCHOR_MIDDLE_CENTER = 4,
    };
    static constexpr u32 NoSprite = 0xFFFFFFFFu;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void setTextureFile(const Path& path) { m_materialSerializable.m_diffuseTexture = path; }
    const Path& getTextureFile() const { return m_materialSerializable.m_diffuseTexture; }

    TextureGraphicMaterial m_materialSerializable;
    u32 m_spriteIndex = NoSprite;
    TextureAnchor m_anchor = TEXTURE_ANCHOR_MIDDLE_CENTER;
};

} // namespace QAN
