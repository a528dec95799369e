#pragma once

#include "core/Types.h"
#include "core/file/DynPath.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class ResourceContainer;
class Texture;

// Texture slots of a material, by role. Layer 0 draws the diffuse texture,
// layers 1 to 3 the second, third and fourth diffuse ones.
enum TextureSetSubID : u32
{
    TEXSET_ID_DIFFUSE = 0,
    TEXSET_ID_BACK_LIGHT = 1,
    TEXSET_ID_NORMAL = 2,
    TEXSET_ID_SEPARATE_ALPHA = 3,
    TEXSET_ID_DIFFUSE_2 = 4,
    TEXSET_ID_BACK_LIGHT_2 = 5,
    TEXSET_ID_DIFFUSE_3 = 6,
    TEXSET_ID_DIFFUSE_4 = 7,
    TEXSET_ID_COUNT = 8,
};

// The paths of a material's textures as cooked data stores them.
class GFXMaterialTexturePathSet
{
public:
    GFXMaterialTexturePathSet() = default;

    // Nine paths: slots 0 to 5, the animated texture, then slots 6 and 7.
    QAN_DECLARE_SERIALIZE()

    DynPath m_texturePath[TEXSET_ID_COUNT];
    DynPath m_animPath;
};

// A material's textures: one resource reference per filled slot, held from
// the moment the slot is filled until it is emptied. The animated-texture id
// rides along with copies but is never counted.
class GFXMaterialTextureSet
{
public:
    static const GFXMaterialTextureSet defaultTextureSet;

    GFXMaterialTextureSet() = default;
    GFXMaterialTextureSet(const GFXMaterialTextureSet& other);
    GFXMaterialTextureSet& operator=(const GFXMaterialTextureSet& other);
    ~GFXMaterialTextureSet();

    // Gives back and empties the eight slots.
    void clean();
    // A texture resource for every slot with a path (the animated path is
    // not built).
    void buildFromPathSet(const GFXMaterialTexturePathSet& paths);
    void setTextureResID(TextureSetSubID slot, const ResourceID& id);
    const ResourceID& getTextureResID(TextureSetSubID slot) const { return m_textureResID[slot]; }
    // Null for an empty slot; the texture may still be loading.
    Texture* getTexture(TextureSetSubID slot) const;
    void fillResContainer(ResourceContainer& container) const;
    void cleanResContainer(ResourceContainer& container) const;
    bool hasValidResource() const { return true; }

    ResourceID m_textureResID[TEXSET_ID_COUNT];
    ResourceID m_animResID;
};

} // namespace QAN
