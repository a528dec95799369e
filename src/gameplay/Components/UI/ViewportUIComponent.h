#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class View;

// Gives its actor a view of its own: a camera at the actor looking down -z,
// drawn into a part of the screen by the frame's viewport-UI pass, so a menu
// can show a 3D stage in a window. Trigger events switch it on and off;
// while on, the actor keeps updating off screen.
class ViewportUIComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ViewportUIComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~ViewportUIComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // Mask, initial state, focal, far plane, offset and scale on the screen.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    bool keepAlive() const override { return false; }
    void onSceneActive() override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    // The view follows the actor only here and at creation.
    void onBecomeActive() override;
    void onEvent(Event* event) override;

    // Once: the view, its camera and a z-list of its own.
    void registerView();
    void unregisterView();
    void updateView();
    void setActive(int active);

    View* m_view = nullptr;
    u32 m_viewMaskIds = 0xFFFFFFFFu;
    int m_bInitActiveState = 0;
    f32 m_blendingState = 1.0f;
    int m_activeState = 0;
    f32 m_focale = 0.7853982f;
    f32 m_farPlane = 1000.0f;
    Vec2d m_position = Vec2d(0.0f, 0.0f);
    Vec2d m_size = Vec2d(1.0f, 1.0f);
};

class ViewportUIComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ViewportUIComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~ViewportUIComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return ViewportUIComponent::GetClassCRCStatic(); }
};

} // namespace QAN
