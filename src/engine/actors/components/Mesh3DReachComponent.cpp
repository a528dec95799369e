/*
 * Turns the template's settings into a bending request for the actor's Mesh3DComponent at each
 * update. The mesh is looked up at load and kept as a plain pointer; the skeleton and the tip bone
 * are looked up again each time. A missing template, mesh, skeleton or bone ends the update before
 * a request is added. The target follows the actor, because it is worked out from the actor's
 * current position.
 */
#include "engine/actors/components/Mesh3DReachComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/animation3D/Skeleton3D.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(Mesh3DReachComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(Mesh3DReachComponent)

void Mesh3DReachComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void Mesh3DReachComponent::onActorLoaded(HotReloadType)
{
    m_mesh = m_actor ? m_actor->GetComponent<Mesh3DComponent>() : nullptr;
}

Vec3d Mesh3DReachComponent::getTarget() const
{
    const auto* t = static_cast<const Mesh3DReachComponent_Template*>(getTemplate());
    const Vec3d offset = t ? t->m_target : Vec3d(0.0f, 0.0f, 0.0f);
    const Vec3d pos = m_actor ? m_actor->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
    // The offset is added axis by axis and ignores the actor's angle: an actor at (3, 1, 0) with
    // an offset of (1, 2, 0) reaches for (4, 3, 0) however it is turned.
    return Vec3d(pos.m_x + offset.m_x, pos.m_y + offset.m_y, pos.m_z + offset.m_z);
}

void Mesh3DReachComponent::Update(f32)
{
    const auto* t = static_cast<const Mesh3DReachComponent_Template*>(getTemplate());
    const Skeleton3D* skeleton = m_mesh ? m_mesh->getSkeleton() : nullptr;
    if (!t || !skeleton)
        return;
    // Searching by name each time keeps no index that another skeleton could make wrong; a
    // negative result means there is no bone to bend.
    const int tip = skeleton->getBoneIndexByName(t->m_boneName);
    if (tip < 0)
        return;
    Mesh3DComponent::RequestIK request;
    request.m_boneName = t->m_boneName;
    request.m_IKType = t->m_solver;
    request.m_refBoneIdx = tip;
    request.m_boneNb = t->m_boneCount;
    request.m_targetMatrix.setTranslation(getTarget());
    request.m_maxRotationByBone = t->m_maxRotationByBone;
    request.m_maxIter = t->m_maxIter;
    request.m_maxValue = t->m_maxValue;
    m_mesh->addRequestIK(request);
    m_mesh->setUseIK(true);
    // m_told limits the log to the first request, as this code runs at each update.
    if (!m_told)
    {
        m_told = true;
        const Vec3d at = getTarget();
        QAN_LOG_INFO("mesh3d: '%s' reaches with %u bones to bone %d for (%.2f, %.2f, %.2f)",
                     m_actor ? m_actor->getUserFriendly().cStr() : "", t->m_boneCount, tip, double(at.m_x),
                     double(at.m_y), double(at.m_z));
    }
}

QAN_IMPLEMENT_CREATION(Mesh3DReachComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(Mesh3DReachComponent_Template)

void Mesh3DReachComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_boneName);
    QAN_SERIALIZE_MEMBER(m_boneCount);
    QAN_SERIALIZE_MEMBER(m_solver);
    QAN_SERIALIZE_MEMBER(m_target);
    QAN_SERIALIZE_MEMBER(m_maxRotationByBone);
    QAN_SERIALIZE_MEMBER(m_maxIter);
    QAN_SERIALIZE_MEMBER(m_maxValue);
}

ActorComponent* Mesh3DReachComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) Mesh3DReachComponent();
}

} // namespace QAN
