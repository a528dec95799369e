#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/KeyArray.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/display/material/GFXMaterialTextureSet.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class AnimSkeleton;
class AnimTrack;
struct GFX_MATERIAL;
class ResourceContainer;

// One texture bank: the patch bank whose templates reference it by `m_id`,
// and the material textures they are drawn with.
class TextureBankPath
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_id;
    Path m_patchBank;
    GFXMaterialTexturePathSet m_texPathSet;
    Path m_matShaderTplPath;
};

// A listed track and its precomputed bounds.
class AnimPathAABB
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_name;
    Path m_path;
    AABB m_aabb;
};

// A texture bank as loaded for one set; the material belongs to the set.
struct TextureBankResourceID
{
    ResourceID m_patchBankResourceID;
    GFX_MATERIAL* m_material = nullptr;
};

// The files of a template or of a placed instance: skeleton, texture banks
// and listed tracks, and the resources requested for them.
class AnimResourcePackage
{
public:
    QAN_DECLARE_SERIALIZE()

    // Requests the skeleton and every listed track from the container and
    // rebuilds the global box (listed boxes with y negated).
    void fillSkeletonAndAnimResources(ResourceContainer* container);
    // Requests each bank whose id is not in `addedIds` yet and gives it a new
    // material; the id then joins `addedIds`.
    void fillTextureBankResources(ResourceContainer* container, KeyArray<TextureBankResourceID>& nameToBank,
                                  vector<StringID>& addedIds) const;
    // Null for an unknown name or a track not loaded.
    AnimTrack* getTrack(const StringID& name) const;
    // Null without a skeleton or while it is not loaded.
    AnimSkeleton* getSkeleton() const;
    bool tracksUsesAlpha() const;
    bool tracksUsesScissor() const;
    // Gives a bank's material the shader template of `path` (none for an
    // empty path); the material holds its own reference.
    static void setBankShader(GFX_MATERIAL& material, const Path& path);
    // Deletes the bank's material (with its shader reference); the bank stays
    // listed with no material.
    static void releaseBankMaterial(TextureBankResourceID& bank);

    Path m_skeleton;
    vector<TextureBankPath> m_textureBank;
    vector<AnimPathAABB> m_animPathAABB;
    u32 m_packed = 0;
    u32 m_needPack = 0;
    u32 m_fromHd = 0;
    ResourceID m_skeletonResource;
    KeyArray<ResourceID> m_nameToTrack;
    AABB m_globalBoundingBox;
};

} // namespace QAN
