#include "engine/actors/components/AnimMeshVertexComponent.h"

#include "core/Log.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor_Template.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/resources/ResourceContainer.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(AnimMeshVertexComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(AnimMeshVertexComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AnimMeshVertexComponent_Template)

AnimMeshVertexComponent::AnimMeshVertexComponent() = default;
AnimMeshVertexComponent::~AnimMeshVertexComponent() = default;

const AnimMeshVertexComponent_Template* AnimMeshVertexComponent::getAMVTemplate() const
{
    return DynamicCast<AnimMeshVertexComponent_Template>(m_template);
}

AnimMeshVertex* AnimMeshVertexComponent::getAnimMeshVertex() const
{
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    return t ? t->getAnimMeshVertex() : nullptr;
}

namespace AnimMeshVertexInstances
{
// Callers index instances they sized themselves; one that is wrong must
// not write past the list.
bool inRange(u32 i, u32 count)
{
    if (i < count)
        return true;
    QAN_LOG_ERROR_ONCE("AnimMeshVertexComponent: an instance index past the list is ignored");
    return false;
}
} // namespace AnimMeshVertexInstances

void AnimMeshVertexComponent::setAMV(u32 i, const SingleAnimDataRuntime& runtime)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i] = runtime;
}

void AnimMeshVertexComponent::setAMVFrame(u32 i, u32 frame)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].m_frame = frame;
}

void AnimMeshVertexComponent::setAMVAnim(u32 i, u32 anim)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].setAnim(anim);
}

void AnimMeshVertexComponent::setAMVColor(u32 i, const Color& color)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].setColor(color);
}

void AnimMeshVertexComponent::setAMVTransformFrom(u32 i, const Vec3d& pos, f32 angle, const Vec2d& scale, int flip)
{
    if (AnimMeshVertexInstances::inRange(i, m_animListRuntime.size()))
        m_animListRuntime[i].setTransform3dFrom(pos, angle, scale, flip);
}

void AnimMeshVertexComponent::resizeAMVList(u32 count, bool disablePartition)
{
    m_animListRuntime.resize(count);
    computePartition(disablePartition);
}

void AnimMeshVertexComponent::computePartition(bool disable)
{
    if (disable)
        m_useEditor = 0;
    m_amvPartitionList.clear();
    const AnimMeshVertexComponent_Template* t = getAMVTemplate();
    if (!m_useEditor || !t || !t->m_useEditor)
        return;
    AMVPartition* current = nullptr;
    for (u32 i = 0; i < m_animListRuntime.size(); ++i)
    {
        const f32 z = m_animListRuntime[i].m_transform.m_z;
        if (current && z - current->m_z <= m_mergeRange)
        {
            ++current->m_size;
            continue;
        }
        AMVPartition p;
        p.m_begin = i;
        p.m_size = 1;
        p.m_z = z;
        m_amvPartitionList.push_back(p);
        current = &m_amvPartitionList.back();
    }
    if (m_amvPartitionList.size() == 1)
        m_amvPartitionList[0].m_z = 0.0f;
}

// ---------------------------------------------------------------- template

AnimMeshVertexComponent_Template::AnimMeshVertexComponent_Template() = default;
AnimMeshVertexComponent_Template::~AnimMeshVertexComponent_Template() = default;

void AnimMeshVertexComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_MEMBER(m_defaultUpdate);
    QAN_SERIALIZE_MEMBER(m_draw2D);
    QAN_SERIALIZE_MEMBER(m_amvPath);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_material);
    QAN_SERIALIZE_MEMBER(m_useEditor);
    QAN_SERIALIZE_MEMBER(m_useDataAnims);
    QAN_SERIALIZE_MEMBER(m_useActorScale);
}

ActorComponent* AnimMeshVertexComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) AnimMeshVertexComponent();
}

bool AnimMeshVertexComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool loaded = GraphicComponent_Template::onTemplateLoaded(hotReload);
    const Actor_Template* owner = getActorTemplate();
    ResourceContainer* container = owner ? owner->getResourceContainer() : nullptr;
    if (container && !m_amvPath.isEmpty())
        m_amvResourceID = container->addResourceFromURI(ResourceType_AnimMeshVertex, URI(m_amvPath));
    m_material.onLoaded(container);
    return loaded;
}

void AnimMeshVertexComponent_Template::onTemplateDelete(int hotReload)
{
    const Actor_Template* owner = getActorTemplate();
    m_material.onUnLoaded(owner ? owner->getResourceContainer() : nullptr);
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

AnimMeshVertex* AnimMeshVertexComponent_Template::getAnimMeshVertex() const
{
    const auto* resource = DynamicCast<AnimMeshVertexResource>(m_amvResourceID.getResource());
    return resource ? resource->getOwnerData() : nullptr;
}

} // namespace QAN
