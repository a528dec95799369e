/*
 * Writes the actor's position into the views as a reflection plane, stamped with the current
 * frame, and grows a unit box into the actor's box. The box is grown on load and again at each
 * update, the plane is written when primitives are batched. The component stores nothing of its
 * own, so the result lives in the views and the actor.
 */
#include "engine/actors/components/reflectionComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ViewStateDigest.h"
#include "engine/display/View.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ReflectionComponent)
QAN_IMPLEMENT_CREATION(ReflectionComponent, mId_Serialization)

void ReflectionComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void ReflectionComponent::Update(f32)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void ReflectionComponent::onActorLoaded(HotReloadType)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void ReflectionComponent::batchPrimitives(const vector<View*>& views)
{
    ViewStateDigest::ensureStream();
    if (!m_actor)
        return;
    const Vec3d pos = m_actor->getPos();
    for (View* view : views)
    {
        // A null view or one without a camera is skipped and keeps the parameters it had.
        if (!view || !view->getCamera())
            continue;
        reflectionViewParam& r = view->m_reflectionParam;
        // An actor at (3, 2, 5) gives plane y 2 and z 5. The values replace the view's former
        // ones, so the last component to batch into a shared view decides its plane.
        r.m_reflectionPlaneY = pos.m_y;
        r.m_reflectionPlaneZ = pos.m_z;
        r.m_scissorLeft = r.m_scissorRight = r.m_scissorTop = r.m_scissorBottom = 0;
        r.m_lastReflectionFrame = Singletons::get()->m_currentFrame;
    }
}

QAN_IMPLEMENT_SERIALIZE(ReflectionComponent_Template)
QAN_IMPLEMENT_CREATION(ReflectionComponent_Template, mId_Serialization)

void ReflectionComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
}

ActorComponent* ReflectionComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) ReflectionComponent();
}

} // namespace QAN
