#pragma once

#include "core/boundingvolume/AABB.h"
#include "core/math/vec3d.h"
#include "engine/actors/ActorComponent.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

namespace QAN
{

class Actor;
class Path;
class GraphicComponent_Template;
struct ShadowObj;
class QAN_IndexBuffer;

// Base of the components that draw an actor: the current alpha with a
// timed fade that can disable or destroy the actor when it ends, and the
// draw parameters every subclass copies into its primitives (their colour
// factor tints the drawing). Binds, the actor and the tapes read and write
// the alpha and the colour factor directly. It also owns the optional drop
// shadow (a textured strip under the actor) that bone characters place and
// draw through the shadow helpers.
class GraphicComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GraphicComponent, ActorComponent)

public:
    GraphicComponent();
    ~GraphicComponent() override;
    GraphicComponent(const GraphicComponent&) = delete;
    GraphicComponent& operator=(const GraphicComponent&) = delete;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override { processAlpha(dt); }
    // Light, shadow and subdivision from the template; listens to EventShow
    // and EventReset.
    void onActorLoaded(HotReloadType hotReload) override;
    void onCheckpointLoaded() override { reset(); }
    void onStartDestroy() override;
    void onActorClearComponents() override;
    void onEvent(Event* event) override;

    f32 getAlpha() const { return m_alpha; }
    // Advances a running fade by dt seconds.
    void processAlpha(f32 dt);
    // Full alpha and no fade.
    void reset();
    // The template's position offset, or (0, 0) without a template.
    virtual Vec2d getOffset() const;
    // The template's visual box scaled, turned and moved with the actor; the
    // actor's own box when the template has none.
    virtual AABB getVisualAABB() const;

    const GraphicComponent_Template* getGraphicTemplate() const;
    // The adapter's shared patch grid for this component's subdivision.
    QAN_IndexBuffer* getMyStaticIndexBuffer();

    // Shadow helpers (bone characters call them in their update and draw).
    void processShadow(f32 dt, f32 angle);
    void drawShadow(const vector<View*>& views);
    Vec2d getShadowSize() const;
    void createShadowMesh();
    void destroyShadowMesh();
    void computeVertexBufferCache();
    void compuseShadowPosFromBase(const Vec2d& offset);
    void compuseShadowPosFromContacts(const Vec2d& offset);
    const ShadowObj* getShadowObj() const { return m_shadowObj; }

    // The depth of a 2D drawable: under a widget group (found through the
    // parent binds) it sorts inside the group at group z + 0.01 x own z.
    static f32 compute2DDepth(const Actor* actor);
    // A texture path named by data or a page stays under the data root: no
    // platform path, no ".." above the root, no drive or scheme.
    static bool isConfinedDataPath(const Path& path);

    u32 m_hDiv = 2;
    u32 m_vDiv = 2;
    f32 m_alpha = 1.f;
    f32 m_alphaSrc = 1.f;
    f32 m_alphaDst = 1.f;
    f32 m_faidingTime = 1.f;
    f32 m_faidingValue = 0.f;
    bbool m_pauseOnFade = 0;
    bbool m_destroyOnFade = 0;
    // Shadow placed from the base point (else from ground contacts).
    bbool m_shadowUseBase = 0;
    bbool m_shadowDisableOffset = 0;
    bbool m_useShadow = 0;
    // Light switch; -1 takes the template's value.
    int m_disableLight = -1;
    // 1 forbids the shadow; -1 unset.
    int m_disableShadow = -1;
    int m_renderInTarget = 0;
    GFXPrimitiveParam m_primitiveParam;
    u32 m_colorComputerTagId = 0;

private:
    ShadowObj* m_shadowObj = nullptr;
};

} // namespace QAN
