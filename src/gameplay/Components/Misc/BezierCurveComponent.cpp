/*
 * Measures an authored curve when its actor loads and keeps the actor's bounding box grown around
 * it. Loading builds the edges, stores their total length and grows the box; each update grows the
 * box again from the same points.
 */
#include "gameplay/Components/Misc/BezierCurveComponent.h"

#include "core/boundingvolume/AABB.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

#include <new>

namespace QAN
{

static_assert(BezierCurveComponent::GetClassCRCStatic() == 0x75ABD328u);

BezierCurveComponent::~BezierCurveComponent() = default;
QAN_IMPLEMENT_SERIALIZE(BezierCurveComponent)
QAN_IMPLEMENT_CREATION(BezierCurveComponent, mId_Serialization)

void BezierCurveComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    // Only the curve is conditional: closeCondition runs whether or not the mask matched, so it
    // must stay outside the if.
    if (serializer->meetsConditionFlags(flags, 0xC3))
        QAN_SERIALIZE_OBJECT(m_bezierCurve);
    serializer->closeCondition();
}

void BezierCurveComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    init();
}

void BezierCurveComponent::init()
{
    // The edges must be built first, since the length is read from them.
    m_bezierCurve.buildEdges(SampleCount);
    m_distCurveTotal = m_bezierCurve.getTotalLength();
    updateAABB();
}

void BezierCurveComponent::Update(f32 /*dt*/)
{
    updateAABB();
}

Vec3d BezierCurveComponent::actorTransform(const Vec3d& v, int withPosition) const
{
    if (!m_actor)
        return v;
    // Mirroring comes before turning, so the flip acts on the actor's own x axis. Flipped and
    // turned by half a turn, (2, 1) becomes (-2, 1), then (2, -1). The z value passes through both
    // steps unchanged.
    Vec2d xy(m_actor->getIsFlipped() ? -v.m_x : v.m_x, v.m_y);
    xy = xy.Rotate(m_actor->getBoundWorldInitialAngle(0));
    Vec3d out(xy.m_x, xy.m_y, v.m_z);
    if (withPosition)
        out += m_actor->getBoundWorldInitialPos(0);
    return out;
}

void BezierCurveComponent::updateAABB()
{
    if (!m_actor)
        return;
    // A Bezier curve stays within the hull of its points and handles, so boxing those covers it
    // without sampling. The box starts at the actor's current position, while the points use its
    // initial placement.
    AABB box(m_actor->getPos());
    for (const BezierCurve::Point& p : m_bezierCurve.m_points)
    {
        box.grow(actorTransform(p.m_pos, 1));
        box.grow(actorTransform(p.m_tanA, 1));
        box.grow(actorTransform(p.m_tanB, 1));
    }
    m_actor->growAABB(box);
}

BezierCurveComponent_Template::~BezierCurveComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(BezierCurveComponent_Template)
QAN_IMPLEMENT_CREATION(BezierCurveComponent_Template, mId_Serialization)

void BezierCurveComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
}

ActorComponent* BezierCurveComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) BezierCurveComponent();
}

} // namespace QAN
