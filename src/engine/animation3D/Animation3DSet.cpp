/*
 * Builds an actor's list of playable clips from shared descriptions and ties those descriptions to
 * loaded clip resources. After loading, postSerialize requests a resource per description; resolve
 * later looks the clips up and fills in their time span. setTemplate and processLocalAnim wrap
 * descriptions in Animation3DInfo entries, which the set owns while the descriptions stay where
 * they are. Indices into that combined list are what the lookups return and accept.
 */
#include "engine/animation3D/Animation3DSet.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Animation3DResource.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(Animation3DInfo_Template)

void Animation3DInfo_Template::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_friendlyName);
    QAN_SERIALIZE_MEMBER(m_path);
    QAN_SERIALIZE_MEMBER(m_playRate);
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_reversed);
    QAN_SERIALIZE_MEMBER(m_procedural);
    QAN_SERIALIZE_MEMBER(m_sync);
    QAN_SERIALIZE_MEMBER(m_syncRatio);
    QAN_SERIALIZE_MEMBER(m_allowSyncOffset);
}

namespace
{
Animation3D* loadedClip(const ResourceID& id)
{
    // The cast relies on the id having been obtained for ResourceType_Animation3D, as resolve and
    // postSerialize do.
    const Animation3DResource* resource = static_cast<const Animation3DResource*>(id.getResource());
    return resource && resource->isPhysicallyLoaded() ? resource->m_animation3D : nullptr;
}
} // namespace

bool Animation3DInfo_Template::resolve(String8&)
{
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources)
        return false;
    const ResourceID id = resources->findResource(URI(m_path), ResourceType_Animation3D);
    const Animation3D* clip = loadedClip(id);
    // A clip without a positive frequency never loads; checked again since
    // the division below must not meet one.
    if (!clip || clip->m_Frequency <= 0)
        return false;
    m_start = 0.0f;
    // Frames become seconds: stop frame 45 at frequency 30 gives 1.5. Both sides are converted
    // first, since an integer division would give 1.
    m_stop = f32(clip->m_StopFrame) / f32(clip->m_Frequency);
    // Reached only on success, so a failed attempt leaves the earlier span and resource id as they
    // were.
    m_resourceID = id;
    return true;
}

Animation3D* Animation3DInfo_Template::getAnimation3D() const
{
    // Asked of the resource on every call rather than cached, so the answer turns null once the
    // resource is no longer physically loaded.
    return loadedClip(m_resourceID);
}

f32 Animation3DInfo_Template::getFrequency() const
{
    const Animation3D* clip = getAnimation3D();
    return clip ? f32(clip->m_Frequency) : 0.0f;
}

QAN_IMPLEMENT_SERIALIZE(Animation3DSet_Template)

void Animation3DSet_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_Animation3DList);
}

void Animation3DSet_Template::postSerialize(ResourceContainer* container)
{
    if (!container)
        return;
    // The resource is requested under the same path that resolve later searches for.
    for (Animation3DInfo_Template& info : m_Animation3DList)
        info.m_resourceID = container->addResourceFromURI(ResourceType_Animation3D, URI(info.m_path));
}

QAN_IMPLEMENT_SERIALIZE(Animation3DSet)

void Animation3DSet::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_Animation3DInfoTemplateList);
}

Animation3DSet::~Animation3DSet()
{
    clear();
}

void Animation3DSet::setTemplate(const Animation3DSet_Template* tpl)
{
    // Must come before the assignment below, because clear also nulls m_template.
    clear();
    m_template = tpl;
    if (!tpl)
        return;
    for (const Animation3DInfo_Template& description : tpl->m_Animation3DList)
    {
        Animation3DInfo* info = new (MemoryId::mId_Animation) Animation3DInfo();
        // The entry points into the template's vector, so the template must outlive this set's
        // entries and its list must not be reallocated meanwhile.
        info->m_template = &description;
        addAnimation3DInfo(info);
    }
}

// Call this after setTemplate, which empties the list; that order puts the template's entries
// first. A second call appends the same descriptions again, and m_Animation3DInfoTemplateList must
// not grow while entries point into it.
void Animation3DSet::processLocalAnim()
{
    for (const Animation3DInfo_Template& description : m_Animation3DInfoTemplateList)
    {
        Animation3DInfo* info = new (MemoryId::mId_Animation) Animation3DInfo();
        info->m_template = &description;
        addAnimation3DInfo(info);
    }
}

void Animation3DSet::addAnimation3DInfo(Animation3DInfo* info)
{
    if (info)
        m_Animation3DInfoList.push_back(info);
}

void Animation3DSet::clear()
{
    // Only the entries are deleted; the descriptions they point to belong to the template or to
    // m_Animation3DInfoTemplateList.
    for (Animation3DInfo* info : m_Animation3DInfoList)
        deleteCategory(info);
    m_Animation3DInfoList.clear();
    m_template = nullptr;
}

bool Animation3DSet::resolve()
{
    // The resolution state lives in the shared template.
    Animation3DSet_Template* tpl = const_cast<Animation3DSet_Template*>(m_template);
    if (!tpl)
        return false;
    if (tpl->m_resolved)
        return true;
    // Set ahead of the loop, whose guard would otherwise stop at once; a template with no
    // descriptions thus counts as resolved.
    tpl->m_resolved = 1;
    String8 error;
    for (Animation3DInfo_Template& description : tpl->m_Animation3DList)
    {
        if (!tpl->m_resolved)
            break;
        // A failure stores 0: if the second of three descriptions fails, the third is not tried
        // and the next call starts again from the first.
        tpl->m_resolved = description.resolve(error) ? 1 : 0;
    }
    return tpl->m_resolved != 0;
}

bool Animation3DSet::isResolved() const
{
    return m_template && m_template->m_resolved;
}

Animation3DInfo* Animation3DSet::getAnimation3DInfo(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || u32(index) >= m_Animation3DInfoList.size())
        return nullptr;
    return m_Animation3DInfoList[u32(index)];
}

int Animation3DSet::getAnimation3DInfoIndexByName(const StringID& name) const
{
    // The search runs in list order, so among equal friendly names the entry added earliest wins.
    for (u32 i = 0; i < m_Animation3DInfoList.size(); ++i)
    {
        const Animation3DInfo* info = m_Animation3DInfoList[i];
        if (info && info->m_template && info->m_template->m_friendlyName == name)
            return int(i);
    }
    return -1;
}

bool Animation3DList::isInList(const ResourceID& id) const
{
    for (const ResourceID& entry : m_Anims)
        if (entry == id)
            return true;
    return false;
}

} // namespace QAN
