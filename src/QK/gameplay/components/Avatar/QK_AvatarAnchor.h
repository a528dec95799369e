#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"

namespace QAN
{

class QK_UIWidgetGroup;

// Where a menu or HUD widget shows a player's avatar: an element of the
// widget whose actor gives the place, the turn and the size, whose alpha and
// colour tint the avatar, and which views show it. Widgets register their
// anchors with the avatar manager for a player; the avatar stays there
// between animations when the anchor is permanent.
class QK_AvatarAnchor : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AvatarAnchor, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    QK_AvatarAnchor() = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw2D() const override { return true; }
    // The place follows the actor; inside a widget group its depth sorts
    // within the group's.
    void Update(f32 dt) override;

    int isPermanent() const { return m_isPermanent; }
    void setIsPermanent(int permanent) { m_isPermanent = permanent; }
    u32 getViewMask() const { return m_maskId; }
    void setViewMask(u32 mask) { m_maskId = mask; }
    const Vec3d& getCurrentPos() const { return m_currentPos; }
    void setCurrentPos(const Vec3d& pos) { m_currentPos = pos; }
    // The anchor on the group's element flagged "Avatar", or null.
    static QK_AvatarAnchor* ofWidget(const QK_UIWidgetGroup* group);
    // Those of the anchor's actor; 0 and (1, 1) without one.
    f32 getAngle() const;
    Vec2d getScale() const;

    int m_isPermanent = 1;
    u32 m_maskId = 0xFFFFFFFFu;
    Vec3d m_currentPos = Vec3d(0.0f, 0.0f, 0.0f);
};

class QK_AvatarAnchor_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AvatarAnchor_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_AvatarAnchor::GetClassCRCStatic(); }
};

} // namespace QAN
