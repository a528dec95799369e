#pragma once

#include "engine/actors/ActorComponent.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

namespace QAN
{

class GraphicComponent_Template;

// Base of the components that draw an actor: the current alpha with a
// timed fade that can disable or destroy the actor when it ends, and the
// draw parameters every subclass copies into its primitives (their colour
// factor tints the drawing). Binds, the actor and the tapes read and write
// the alpha and the colour factor directly.
class GraphicComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GraphicComponent, ActorComponent)

public:
    GraphicComponent() = default;
    ~GraphicComponent() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override { processAlpha(dt); }
    // Light, subdivision from the template; listens to EventShow.
    void onActorLoaded(HotReloadType hotReload) override;
    void onCheckpointLoaded() override { reset(); }
    void onEvent(Event* event) override;

    f32 getAlpha() const { return m_alpha; }
    // Advances a running fade by dt seconds.
    void processAlpha(f32 dt);
    // Full alpha and no fade.
    void reset();
    // The template's position offset, or (0, 0) without a template.
    virtual Vec2d getOffset() const;

    const GraphicComponent_Template* getGraphicTemplate() const;

    u32 m_hDiv = 2;
    u32 m_vDiv = 2;
    f32 m_alpha = 1.f;
    f32 m_alphaSrc = 1.f;
    f32 m_alphaDst = 1.f;
    f32 m_faidingTime = 1.f;
    f32 m_faidingValue = 0.f;
    bbool m_pauseOnFade = 0;
    bbool m_destroyOnFade = 0;
    // Light switch; -1 takes the template's value.
    int m_disableLight = -1;
    // 1 forbids the shadow; -1 unset.
    int m_disableShadow = -1;
    int m_renderInTarget = 0;
    GFXPrimitiveParam m_primitiveParam;
    u32 m_colorComputerTagId = 0;
};

} // namespace QAN
