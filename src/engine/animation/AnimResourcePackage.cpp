/*
 * Describes the skeleton, tracks and texture banks of an animated object and requests them from a
 * resource container. The serialized paths and ids come first; the two fill methods turn them into
 * resource ids, and the getters follow those ids to data only once it is physically loaded, so
 * null from them can mean not yet. Materials are created here but handed over to the caller's bank
 * map, whose owner gives them back through releaseBankMaterial.
 */
#include "engine/animation/AnimResourcePackage.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/animation/AnimSkeletonResource.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/AnimTrackResource.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceContainer.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TextureBankPath)

void TextureBankPath::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_patchBank);
    // The first texture path again, for template editing only: cooked data
    // never holds it.
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        serializer->Serialize(nullptr, m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
    serializer->closeCondition();
    QAN_SERIALIZE_OBJECT(m_texPathSet);
    QAN_SERIALIZE_MEMBER(m_matShaderTplPath);
}

QAN_IMPLEMENT_SERIALIZE(AnimPathAABB)

void AnimPathAABB::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_path);
    QAN_SERIALIZE_OBJECT(m_aabb);
}

QAN_IMPLEMENT_SERIALIZE(AnimResourcePackage)

void AnimResourcePackage::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_skeleton);
    QAN_SERIALIZE_CONTAINER(m_textureBank);
    QAN_SERIALIZE_CONTAINER(m_animPathAABB);
    QAN_SERIALIZE_MEMBER(m_needPack);
    QAN_SERIALIZE_MEMBER(m_packed);
    QAN_SERIALIZE_MEMBER(m_fromHd);
}

void AnimResourcePackage::fillSkeletonAndAnimResources(ResourceContainer* container)
{
    // The box is rebuilt from nothing, so a second call does not keep the bounds of tracks that
    // are no longer listed.
    m_globalBoundingBox.invalidate();
    // Without a container (a template read outside the game) nothing is
    // requested; the box is still built.
    if (container && !m_skeleton.isEmpty())
        m_skeletonResource = container->addResourceFromURI(ResourceType_AnimSkeleton, URI(m_skeleton));
    for (const AnimPathAABB& listed : m_animPathAABB)
    {
        if (container)
            m_nameToTrack.set(listed.m_name.getId(), container->addResourceFromURI(ResourceType_AnimTrack, URI(listed.m_path)));
        // Negating y swaps its ends, so the minimum x goes with the negated maximum y. Listed
        // bounds from (0, 1) to (2, 3) add the corners (0, -3) and (2, -1).
        m_globalBoundingBox.grow(Vec2d(listed.m_aabb.m_Min.m_x, -listed.m_aabb.m_Max.m_y));
        m_globalBoundingBox.grow(Vec2d(listed.m_aabb.m_Max.m_x, -listed.m_aabb.m_Min.m_y));
    }
}

void AnimResourcePackage::setBankShader(GFX_MATERIAL& material, const Path& path)
{
    GFXMaterialShaderManager& shaders = GFXMaterialShaderManager::instance();
    const GFXMaterialShader_Template* shader = shaders.acquire(path);
    material.setShaderTemplate(shader);
    // The material has taken its own reference by now, so the one from acquire can be given back.
    shaders.release(shader);
}

void AnimResourcePackage::releaseBankMaterial(TextureBankResourceID& bank)
{
    if (bank.m_material)
        deleteCategory(bank.m_material);
    // Null makes a second release of the same bank do nothing.
    bank.m_material = nullptr;
}

void AnimResourcePackage::fillTextureBankResources(ResourceContainer* container,
                                                   KeyArray<TextureBankResourceID>& nameToBank,
                                                   vector<StringID>& addedIds) const
{
    for (const TextureBankPath& bank : m_textureBank)
    {
        // A bank skipped here does not enter addedIds, so a later bank with the same id can still
        // supply it.
        if (!container || bank.m_patchBank.isEmpty())
            continue;
        // addedIds outlives this call, so the first usable bank of an id wins, both within this
        // package and across packages filled with the same list.
        bool handled = false;
        for (const StringID& id : addedIds)
            handled = handled || id == bank.m_id;
        if (handled)
            continue;
        TextureBankResourceID loaded;
        loaded.m_patchBankResourceID = container->addResourceFromURI(ResourceType_AnimPatchBank, URI(bank.m_patchBank));
        GFXMaterialTextureSet textures;
        textures.buildFromPathSet(bank.m_texPathSet);
        // The raw pointer is copied into nameToBank below; from then on the owner of that map has
        // to delete it.
        loaded.m_material = new (MemoryId::mId_Animation) GFX_MATERIAL();
        loaded.m_material->setTextureSet(textures);
        if (!bank.m_matShaderTplPath.isEmpty())
            setBankShader(*loaded.m_material, bank.m_matShaderTplPath);
        loaded.m_material->fillResContainer(*container);
        const s32 at = nameToBank.find(bank.m_id.getId());
        if (at >= 0)
        {
            // Linked again without clearing: the earlier material goes.
            releaseBankMaterial(nameToBank.getAt(u32(at)));
            nameToBank.getAt(u32(at)) = loaded;
        }
        else
            nameToBank.setNewValue(bank.m_id.getId(), loaded);
        addedIds.push_back(bank.m_id);
    }
}

AnimTrack* AnimResourcePackage::getTrack(const StringID& name) const
{
    const s32 at = m_nameToTrack.find(name.getId());
    if (at < 0)
        return nullptr;
    // The cast relies on m_nameToTrack holding ids that were requested as ResourceType_AnimTrack,
    // as fillSkeletonAndAnimResources does.
    const AnimTrackResource* resource = static_cast<const AnimTrackResource*>(m_nameToTrack.getAt(u32(at)).getResource());
    return resource && resource->isPhysicallyLoaded() ? resource->getTrack() : nullptr;
}

AnimSkeleton* AnimResourcePackage::getSkeleton() const
{
    const AnimSkeletonResource* resource = static_cast<const AnimSkeletonResource*>(m_skeletonResource.getResource());
    return resource && resource->isPhysicallyLoaded() ? resource->getOwnerData() : nullptr;
}

// Answers for the tracks loaded so far: getTrack gives null for the others and they are skipped,
// so false can turn into true as loading goes on. Bit 0 of m_tags is the mark tested.
bool AnimResourcePackage::tracksUsesAlpha() const
{
    for (u32 i = 0; i < m_nameToTrack.size(); ++i)
        if (const AnimTrack* track = getTrack(StringID(m_nameToTrack.getKeyAt(i))))
            if (track->m_tags & 1u)
                return true;
    return false;
}

// Passes over unloaded tracks as tracksUsesAlpha does; one track with a valid m_scissor is enough.
bool AnimResourcePackage::tracksUsesScissor() const
{
    for (u32 i = 0; i < m_nameToTrack.size(); ++i)
        if (const AnimTrack* track = getTrack(StringID(m_nameToTrack.getKeyAt(i))))
            if (track->m_scissor.isValid())
                return true;
    return false;
}

} // namespace QAN
