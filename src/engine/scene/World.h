#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/BaseObject.h"

namespace QAN
{

// One loaded map: the parent space of its top-level scenes' objects (its
// position, angle, flip and scale) and its activity bits.
class World : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(World, BaseObject)

public:
    World();
    ~World() override;

    const Vec3d& getPos() const { return m_pos; }
    f32 getAngle() const { return m_angle; }
    int getIsFlipped() const { return m_isFlipped; }
    const Vec2d& getScale() const { return m_scale; }
    bool getAllowUpdate() const { return m_bAllowUpdate != 0; }

    u32 m_bActive : 1 = 0;
    u32 m_bAlwaysActiveContents : 1 = 0;
    u32 m_bAllowDraw : 1 = 1;
    u32 m_bAllowUpdate : 1 = 1;
    u32 m_bSceneAsyncLoadRunning : 1 = 0;
    u32 m_beingDestroyed : 1 = 0;
    u32 m_isFlipped : 1 = 0;
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_angle = 0.0f;
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
};

} // namespace QAN
