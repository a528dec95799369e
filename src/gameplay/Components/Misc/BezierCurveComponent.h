#pragma once

#include "core/Types.h"
#include "core/math/BezierCurve.h"
#include "core/math/vec3d.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// An authored 3D curve in the actor's space: measured once at load, its
// total length kept, and the actor's box grown over its points and handles.
// Everything it needs comes with the actor's instance data.
class BezierCurveComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierCurveComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    // Samples per edge of the authored curve.
    static constexpr u32 SampleCount = 100;

    ~BezierCurveComponent() override;
    // The curve's point list, under the editable-data mask 0xC3.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;

    // Builds the curve and takes its length.
    void init();
    // v in the world by the actor's initial placement: x mirrored when
    // flipped, turned by the initial angle, moved by the initial position
    // when `withPosition` is set. Unchanged without an actor.
    Vec3d actorTransform(const Vec3d& v, int withPosition) const;
    void updateAABB();

    f32 m_distCurveTotal = 0.0f;
    BezierCurve m_bezierCurve;
};

// An actor keeps only the components its template lists: this entry lets an
// actor kind carry curves. It has no fields; each placed actor brings its own
// points.
class BezierCurveComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BezierCurveComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~BezierCurveComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return BezierCurveComponent::GetClassCRCStatic(); }
};

} // namespace QAN
