#pragma once

#include "core/Color.h"
#include "core/boundingvolume/AABB.h"
#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "engine/actors/ActorComponent.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/AFTERFX.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class LinkComponent;

// Keeps one full-screen after-effect description up to date: its kind, its
// parameters (constants or driven by inputs), the render-target colour
// blended by an input, and the depths at which it starts and is drawn. A
// trigger starts a timer, published as the input "timer", that fades the
// actor's linked children in or out, uniformly or as a wave from the actor.
// Nothing on the console draws these descriptions: the component changes no
// pixel, and the description is folded into the view-state digest instead.
class AfterFxComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AfterFxComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 FloatParamCount = 8;
    static constexpr u32 IntParamCount = 8;
    static constexpr u32 VectorParamCount = 8;
    static constexpr u32 ColorParamCount = 2;

    AfterFxComponent();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;

    const AFTERFX& getAfterFx() const { return m_afterFx; }
    // Alpha of a linear fade at `timer`: the start value at or before 0, the
    // end value once the fade length (0 or less: at once) has passed.
    static f32 linearFadeAlpha(f32 timer, f32 fadeLength, int toOpaque);
    // The render-target colour for a blend factor: snaps to an end within
    // 0.02 of it.
    static Color blendTargetColor(const Color& from, const Color& to, f32 factor);

    AFTERFX m_afterFx;
    Color m_colorRTarget = Color(1.0f, 0.0f, 0.0f, 0.0f);
    u32 m_renderintarget = 0;
    vector<Input> m_inputList;
    LinkComponent* m_linkComponent = nullptr;
    f32 m_timer = 0.0f;
    int m_isStarted = 0;
    int m_activated = 1;

private:
    void updateAlphaFade(f32 dt);
    void updateBox();
};

// Stored in member order; the effect texture is a path, made a texture of
// the owning actor template when the template is loaded.
class AfterFxComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AfterFxComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return AfterFxComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    Path m_effectTexturePath;
    ResourceID m_effectTexture;
    AFTERFX_Type m_type = AFX_None;
    int m_customValue = 0;
    f32 m_zStartOffset = 0.0f;
    f32 m_zRenderOffset = 0.0f;
    u32 m_defaultRenderInTarget = 0;
    Color m_defaultTargetColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
    vector<f32> m_floatParams;
    vector<int> m_intParams;
    vector<Vec3d> m_vectorParams;
    vector<Color> m_colorParams;
    vector<InputDesc> m_inputDescs;
    vector<ProceduralInputData> m_floatParamInputs;
    Color m_colorFrom;
    Color m_colorTo;
    ProceduralInputData m_colorInput;
    // 0 none, 1 linear, 2 radial.
    int m_fadeMode = 0;
    f32 m_radialSpeed = 1.0f;
    f32 m_fadeLength = 1.0f;
    int m_fadeToOpaque = 0;
    f32 m_activeDuration = 0.0f;
    AABB m_effectAABB;
    int m_deactivateAtEnd = 0;
};

} // namespace QAN
