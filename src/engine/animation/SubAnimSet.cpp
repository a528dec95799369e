/*
 * Joins the animations one actor can play, taken from a shared template and from the instance's
 * own package, and answers lookups of them and of their skeleton and texture banks. setTemplate
 * comes first, because it empties the list and gives the template's entries the lowest indices;
 * processLocalAnim then appends the instance's. linkSubAnimToTrack fills the banks, and
 * resolveMarkers is repeated until it returns true. Both name maps hold indices into
 * m_subAnimList, while m_nameToBank serves the shader override, the patch bank check and the
 * drawing lookups.
 */
#include "engine/animation/SubAnimSet.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimPatchBankResource.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimTrack.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceContainer.h"

#include <cmath>

namespace QAN
{

// Deletes just the entry this sub-animation made. m_template may point into the template's list or
// into m_subAnimTemplateList, whose elements belong to those containers.
SubAnim::~SubAnim()
{
    if (m_templateInternal)
        deleteCategory(m_templateInternal);
}

QAN_IMPLEMENT_SERIALIZE(SubAnimSet)

void SubAnimSet::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT(m_animResourcePackage);
    QAN_SERIALIZE_CONTAINER(m_subAnimTemplateList);
}

SubAnimSet::~SubAnimSet()
{
    clear();
    for (u32 i = 0; i < m_nameToBank.size(); ++i)
        AnimResourcePackage::releaseBankMaterial(m_nameToBank.getAt(i));
}

void SubAnimSet::clear()
{
    for (SubAnim* subAnim : m_subAnimList)
        deleteCategory(subAnim);
    m_subAnimList.clear();
    for (u32 i = 0; i < m_nameToBank.size(); ++i)
        AnimResourcePackage::releaseBankMaterial(m_nameToBank.getAt(i));
    m_template = nullptr;
    // The active swaps are indices into the old template's m_bankIdChangeList, so they mean
    // nothing for the next template.
    m_currentBankIdChangeList.clear();
}

void SubAnimSet::setTemplate(const SubAnimSet_Template* tpl)
{
    clear();
    m_template = tpl;
    if (!tpl)
        return;
    // Pushed in template order, so index i here is index i in the template and its m_nameToSubAnim
    // can be used directly. The pointers go into the template's list, which must neither be
    // resized nor freed while this set uses it.
    for (const SubAnim_Template& entry : tpl->m_subAnimList)
    {
        SubAnim* subAnim = new (MemoryId::mId_Animation) SubAnim();
        // Marker resolution fills the shared entries for every actor of the
        // template, so the set writes through its read-only template here.
        subAnim->m_template = const_cast<SubAnim_Template*>(&entry);
        m_subAnimList.push_back(subAnim);
    }
}

void SubAnimSet::linkSubAnimToTrack(ResourceContainer* container)
{
    m_resourceContainer = container->getId();
    // The instance's package is handled before the template's, the same order in which
    // setMaterialShaderOverride restores shaders, and one handled list passes through both calls.
    m_animResourcePackage.fillSkeletonAndAnimResources(container);
    vector<StringID> handled;
    m_animResourcePackage.fillTextureBankResources(container, m_nameToBank, handled);
    if (m_template)
        m_template->m_animResourcePackage.fillTextureBankResources(container, m_nameToBank, handled);
}

void SubAnimSet::addSubAnim(SubAnim* subAnim)
{
    // Taken before the push, so it is the new element's position: with 5 sub-animations in the
    // list the added one gets index 5.
    const u32 index = m_subAnimList.size();
    m_subAnimList.push_back(subAnim);
    m_addedSubAnim.push_back(index);
    m_nameToSubAnim.set(subAnim->m_template->m_friendlyName.getId(), int(index));
    // A new entry has no resolved track yet, so isResolveMarkersOk has to report false until
    // resolveMarkers has run again.
    m_addedSubAnimMarkerResolved = 0;
}

// Appends two kinds of local entries: a looping one made for each path listed in the instance's
// package, and the ones in m_subAnimTemplateList. Each call appends them anew, and always after
// what the list already holds.
void SubAnimSet::processLocalAnim()
{
    for (const AnimPathAABB& listed : m_animResourcePackage.m_animPathAABB)
    {
        SubAnim_Template* entry = new (MemoryId::mId_Animation) SubAnim_Template();
        entry->m_animPath = listed.m_path;
        entry->m_friendlyName = listed.m_name;
        entry->m_loop = 1;
        // Below the resolved threshold: resolution fills both from the track.
        entry->m_start = entry->m_stop = -SubAnim_Template::FrameSeconds;
        SubAnim* subAnim = new (MemoryId::mId_Animation) SubAnim();
        subAnim->m_template = entry;
        // Marks the entry as owned, so the SubAnim destructor deletes it.
        subAnim->m_templateInternal = entry;
        addSubAnim(subAnim);
    }
    for (SubAnim_Template& entry : m_subAnimTemplateList)
    {
        SubAnim* subAnim = new (MemoryId::mId_Animation) SubAnim();
        // Points into m_subAnimTemplateList and leaves m_templateInternal null, so the destructor
        // spares it. The list must not grow afterwards, or these pointers would dangle.
        subAnim->m_template = &entry;
        addSubAnim(subAnim);
    }
}

void SubAnimSet::setGlobalSyncOffset(f32 offset)
{
    // The comparison is with the last offset applied, so small steps are not lost: they add up
    // until the difference reaches the epsilon.
    if (std::fabs(offset - m_syncOffset) < SubAnim_Template::ResolvedEpsilon)
        return;
    m_syncOffset = offset;
    for (SubAnim* subAnim : m_subAnimList)
        if (subAnim->m_template->m_allowSyncOffset)
            subAnim->m_syncOffset = offset;
}

// A path puts that shader on each bank material present at the time of the call; an empty path
// gives the banks back the shaders named in their packages. With no override active, an empty path
// changes no material.
void SubAnimSet::setMaterialShaderOverride(const Path& path)
{
    if (!path.isEmpty())
    {
        for (u32 i = 0; i < m_nameToBank.size(); ++i)
            if (GFX_MATERIAL* material = m_nameToBank.getAt(i).m_material)
                AnimResourcePackage::setBankShader(*material, path);
    }
    else if (!m_matShaderOverridePath.isEmpty())
    {
        // A bank id listed in both packages is restored once, from the instance's package, because
        // that one is visited first. Without this list the template's shader would overwrite the
        // instance's.
        vector<StringID> handled;
        const auto restore = [&](const AnimResourcePackage& package) {
            for (const TextureBankPath& bank : package.m_textureBank)
            {
                bool seen = false;
                for (const StringID& id : handled)
                    seen = seen || id == bank.m_id;
                if (seen)
                    continue;
                const s32 at = m_nameToBank.find(bank.m_id.getId());
                if (at >= 0)
                    if (GFX_MATERIAL* material = m_nameToBank.getAt(u32(at)).m_material)
                        AnimResourcePackage::setBankShader(*material, bank.m_matShaderTplPath);
                handled.push_back(bank.m_id);
            }
        };
        restore(m_animResourcePackage);
        if (m_template)
            restore(m_template->m_animResourcePackage);
    }
    // Assigned last, because the restore branch above needs to know whether an override was
    // active.
    m_matShaderOverridePath = path;
}

int SubAnimSet::getSubAnimIndex(const StringID& name) const
{
    if (m_template)
    {
        const s32 at = m_template->m_nameToSubAnim.find(name.getId());
        if (at >= 0)
        {
            const int index = m_template->m_nameToSubAnim.getAt(u32(at));
            // An index from the template counts only if this set has built that sub-animation;
            // otherwise the search goes on among the added names.
            if (index >= 0 && u32(index) < m_subAnimList.size())
                return index;
        }
    }
    const s32 at = m_nameToSubAnim.find(name.getId());
    if (at >= 0)
    {
        const int index = m_nameToSubAnim.getAt(u32(at));
        if (index >= 0 && u32(index) < m_subAnimList.size())
            return index;
    }
    return -1;
}

SubAnim* SubAnimSet::getSubAnim(const StringID& name) const
{
    const int index = getSubAnimIndex(name);
    return index < 0 ? nullptr : m_subAnimList[u32(index)];
}

// Resolves the template's entries once for all actors that share it, then this set's added ones.
// The first failure ends the work and clears the flag, so the next call starts that part again
// from its first entry. Without a template nothing is resolved.
bool SubAnimSet::resolveMarkers(String8& error, const ResourceContainer* a, const ResourceContainer*)
{
    if (!m_template)
        return false;
    // Another actor may have resolved the shared entries already; 1 is then the starting value for
    // the loop over the added entries.
    if (m_template->m_markerResolved)
        m_addedSubAnimMarkerResolved = 1;
    else
    {
        m_template->m_markerResolved = 1;
        const u32 count = m_template->m_subAnimList.size();
        // The template's sub-animations are the first ones in m_subAnimList, so the same index
        // serves both lists.
        for (u32 i = 0; i < count && m_template->m_markerResolved && i < m_subAnimList.size(); ++i)
            m_template->m_markerResolved = m_subAnimList[i]->m_template->resolveMarkers(error, a) != nullptr;
        m_addedSubAnimMarkerResolved = m_template->m_markerResolved;
    }
    // The flag is also a loop condition, so after a failure in the template part the added entries
    // are not tried at all.
    for (u32 k = 0; k < m_addedSubAnim.size() && m_addedSubAnimMarkerResolved; ++k)
        m_addedSubAnimMarkerResolved = m_subAnimList[m_addedSubAnim[k]]->m_template->resolveMarkers(error, a) != nullptr;
    return m_addedSubAnimMarkerResolved != 0;
}

bool SubAnimSet::isResolveMarkersOk() const
{
    const bool templateOk = m_template && m_template->m_markerResolved;
    // With nothing added, the template's flag alone decides, so the set is ready as soon as any
    // actor has resolved the template, even if its own resolveMarkers never ran.
    return m_addedSubAnim.empty() ? templateOk : templateOk && m_addedSubAnimMarkerResolved;
}

// Each sub-animation's path has to be listed in the instance's package or the template's; a set
// without sub-animations passes.
bool SubAnimSet::allTracksOnResourcePackage(String8*) const
{
    for (const SubAnim* subAnim : m_subAnimList)
    {
        const Path& path = subAnim->m_template->m_animPath;
        bool found = false;
        for (const AnimPathAABB& listed : m_animResourcePackage.m_animPathAABB)
            found = found || listed.m_path == path;
        if (!found && m_template)
            for (const AnimPathAABB& listed : m_template->m_animResourcePackage.m_animPathAABB)
                found = found || listed.m_path == path;
        if (!found)
            return false;
    }
    return true;
}

AnimSkeleton* SubAnimSet::getSkeleton() const
{
    if (AnimSkeleton* skeleton = m_animResourcePackage.getSkeleton())
        return skeleton;
    return m_template ? m_template->m_animResourcePackage.getSkeleton() : nullptr;
}

// Compares bone counts, not the bones themselves: a 19-bone track fails against a 20-bone
// skeleton. A track that cannot be found fails too, and error then holds the path of the first
// failing entry. Without a skeleton the result is false and error is left as it was.
bool SubAnimSet::checkTrackSkeleton(String8& error) const
{
    const AnimSkeleton* skeleton = getSkeleton();
    if (!skeleton)
        return false;
    const auto check = [&](const AnimResourcePackage& package) {
        for (const AnimPathAABB& listed : package.m_animPathAABB)
        {
            const AnimTrack* track = package.getTrack(listed.m_name);
            if (!track || track->m_bonesList.size() != skeleton->m_BonesTPauseDyn.size())
            {
                String8 text;
                listed.m_path.toString8(text);
                error = text;
                return false;
            }
        }
        return true;
    };
    return check(m_animResourcePackage) && (!m_template || check(m_template->m_animResourcePackage));
}

// A patch bank belongs to its resource and holds bone data for one skeleton at a time. A bank
// already computed for another skeleton path is therefore refused, not recomputed, which would
// change it under its other users.
bool SubAnimSet::computePatchBankBoneInMainSkeleton()
{
    ResourceID skeletonID = m_animResourcePackage.m_skeletonResource;
    if (!skeletonID.isValid() && m_template)
        skeletonID = m_template->m_animResourcePackage.m_skeletonResource;
    const StringID skeletonPath =
        skeletonID.isValid() ? skeletonID.getResource()->getPath().getStringID() : StringID::Invalid;
    for (u32 i = 0; i < m_nameToBank.size(); ++i)
    {
        const AnimPatchBankResource* resource =
            static_cast<const AnimPatchBankResource*>(m_nameToBank.getAt(i).m_patchBankResourceID.getResource());
        AnimPatchBank* bank = resource && resource->isPhysicallyLoaded() ? resource->getOwnerData() : nullptr;
        // A bank that is not loaded is passed over and does not make the result false; it takes a
        // call after loading to compute it.
        if (!bank)
            continue;
        if (bank->m_computedSkeletonID.isValid() && bank->m_computedSkeletonID != skeletonPath)
        {
            m_patchBankIsValid = 0;
            return false;
        }
        if (!bank->IsBoneComputedInMainSkeleton(skeletonID))
            bank->ComputeBoneInMainSkeleton(skeletonID);
    }
    m_patchBankIsValid = 1;
    return true;
}

bool SubAnimSet::tracksUsesAlpha() const
{
    return m_animResourcePackage.tracksUsesAlpha() || (m_template && m_template->m_animResourcePackage.tracksUsesAlpha());
}

bool SubAnimSet::tracksUsesScissor() const
{
    return m_animResourcePackage.tracksUsesScissor() ||
           (m_template && m_template->m_animResourcePackage.tracksUsesScissor());
}

const TextureBankResourceID* SubAnimSet::findBank(const TemplateRef& ref) const
{
    // A copy, so the swap changes the lookup and leaves the caller's reference as it is.
    StringID bankName = ref.m_bankName;
    if (m_template)
        m_template->processBankIdChange(m_currentBankIdChangeList, bankName);
    const s32 at = m_nameToBank.find(bankName.getId());
    if (at < 0)
        return nullptr;
    const TextureBankResourceID& bank = m_nameToBank.getAt(u32(at));
    if (!bank.m_patchBankResourceID.isValid() || !bank.m_material ||
        !bank.m_material->getTextureResID(TEXSET_ID_DIFFUSE).isValid())
        return nullptr;
    // Points into m_nameToBank, so it should be used at once and not kept across a refill of the
    // banks.
    return &bank;
}

bool SubAnimSet::getAnimTemplate(const TemplateRef& ref, AnimTemplate*& out) const
{
    const GFX_MATERIAL* material = nullptr;
    return getAnimTemplateAndMaterial(ref, out, material);
}

// Goes from bank name to patch bank to patch name. The outputs may be read only when the result is
// true: an early failure leaves them untouched, and a null list element sets both but returns
// false.
bool SubAnimSet::getAnimTemplateAndMaterial(const TemplateRef& ref, AnimTemplate*& out, const GFX_MATERIAL*& material) const
{
    const TextureBankResourceID* bank = findBank(ref);
    if (!bank)
        return false;
    // findBank has already checked that this resource ID is valid; whether its data is loaded
    // still has to be tested.
    const AnimPatchBankResource* resource =
        static_cast<const AnimPatchBankResource*>(bank->m_patchBankResourceID.getResource());
    const AnimPatchBank* patches = resource->isPhysicallyLoaded() ? resource->getOwnerData() : nullptr;
    if (!patches)
        return false;
    const s32 at = patches->m_NameToTemplate.find(ref.m_patchName.getId());
    if (at < 0)
        return false;
    const int index = patches->m_NameToTemplate.getAt(u32(at));
    if (index < 0 || u32(index) >= patches->m_templateList.size())
        return false;
    out = patches->m_templateList[u32(index)];
    material = bank->m_material;
    return out != nullptr;
}

} // namespace QAN
