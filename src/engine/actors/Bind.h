#pragma once

#include "core/Types.h"
#include "core/math/MathTools.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectPath.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

// Attaches a child actor to a parent actor: the path to the parent, what the
// child follows (the parent's own frame, a bone of its skeletal animation or
// one of its procedural bones) and the child's offsets in that frame. The
// child owns its bind; the parent keeps its children in a BindHandler.
class Pickable;

class Bind
{
public:
    enum Type : u32
    {
        Root = 0,
        BoneName = 1,
        ProceduralBoneName = 2,
    };

    enum PropInherit : u32
    {
        // The child takes the parent's scale.
        PropInherit_UseParent = 0,
        // The child keeps its own scale.
        PropInherit_UseChild = 1,
        // The parent's scale times m_localScale.
        PropInherit_Combine = 2,
    };

    Bind() = default;
    Bind(const Bind&) = default;
    Bind& operator=(const Bind&) = default;

    // Every load and save carries the path, the type and the offsets; a load
    // also makes the read initial offsets the current ones (unless the
    // serializer skips post-load work). The initial local scale is not cooked.
    QAN_DECLARE_SERIALIZE()

    void setPosOffset(const Vec3d& pos) { m_positionOffset = pos; }
    void setInitialPositionOffset(const Vec3d& pos) { m_initialPositionOffset = pos; }
    void setAngleOffset(f32 angle) { m_angleOffset.SetRadians(angle); }

    // Mirror the bind into the world update: the child's element is bound
    // under the parent's while both scenes are active.
    void onSceneActive(Pickable* child);
    void onSceneInactive(Pickable* child);

    bool isTemporary() const { return m_temporaryBind != 0; }

    ObjectPath m_parent;
    PropInherit m_scalePropInherit = PropInherit_Combine;
    bbool m_useParentFlip = 0;
    bbool m_useParentAlpha = 0;
    bbool m_removeWithParent = 0;
    Type m_type = Root;
    // For the bone types: the StringID value of the bone's name.
    u32 m_typeData = 0xFFFFFFFFu;
    // Made at run time; never cooked.
    bbool m_temporaryBind = 0;
    // The parent while the child is in the parent's children list.
    ObjectRef m_runtimeParent;
    Vec3d m_initialPositionOffset = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_positionOffset = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_initialLocalScale = Vec2d(1.f, 1.f);
    Vec2d m_localScale = Vec2d(1.f, 1.f);
    Angle m_initialAngleOffset;
    Angle m_angleOffset;
    // While set the parent neither moves nor destroys this child.
    bbool m_runtimeDisabled = 0;
};

} // namespace QAN
