#pragma once

#include "core/Color.h"
#include "core/math/vec2d.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

struct FogParam;

// Adds, each frame its actor is drawn, a fog box covering the actor's box:
// fog fades in over the attenuation band inside the box edges and is
// coloured by depth between the near and far colours. Only a shader path
// reads the boxes: the console's fixed-function drawing fogs with each
// primitive's own static colour, so here they reach the view-state digest
// but no pixel.
class FogBoxComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FogBoxComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void batchPrimitives(const vector<View*>& views) override;
    // The box this component hands to the fog manager, derived values done.
    void buildFogParam(FogParam& param) const;

    Vec2d m_attenuationDist = Vec2d(2.0f, 2.0f);
    Color m_nearColor = Color(1.0f, 0.5f, 0.5f, 0.5f);
    Color m_farColor = Color(1.0f, 0.5f, 0.5f, 0.5f);
    f32 m_nearDistance = 1.0f;
    f32 m_farDistance = 1.0f;
    int m_useNearOffset = 0;
    f32 m_ZWorldCliping = 0.0f;
};

class FogBoxComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FogBoxComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return FogBoxComponent::GetClassCRCStatic(); }
};

} // namespace QAN
