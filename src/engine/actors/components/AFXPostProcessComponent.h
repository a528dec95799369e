#pragma once

#include "core/file/Path.h"
#include "engine/actors/ActorComponent.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/AFX_Params.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

// Switches full-screen post-processing on for the views its actor is drawn
// in: while a block is in use and the colour input is above 0, its record
// (fade = colour x factor) joins each view's after-effect list, where the
// renderer merges the records of the frame. The console's renderer draws no
// post-process pass, so apart from the refraction pass that a merged
// refraction block asks for, the record changes no pixel; it is folded into
// the view-state digest instead.
class AFXPostProcessComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AFXPostProcessComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    AFXPostProcessComponent();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;

    const AFXPostProcess& getRecord() const { return m_afterFx; }
    bool isActivated() const { return m_activated != 0; }

    AFXPostProcess m_afterFx;
    int m_activated = 0;
    Input m_inputColor;
    Input m_inputFactor;
    AFX_BlurParam m_blur;
    AFX_GlowParam m_glow;
    AFX_RefractionParam m_refraction;
    AFX_ColorSettingParam m_colorSetting;
    AFX_TileParam m_tile;
    AFX_MosaicParam m_mosaic;
    AFX_NegatifParam m_negatif;
    AFX_KaleiParam m_kalei;
    AFX_EyeFishParam m_eyeFish;
    AFX_MirrorParam m_mirror;
    AFX_OldTVParam m_oldTV;
    AFX_NoiseParam m_noise;
};

class AFXPostProcessComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AFXPostProcessComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    AFXPostProcessComponent_Template();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return AFXPostProcessComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    // Type 2 (unset) and no name until data gives them.
    InputDesc m_inputColor;
    InputDesc m_inputFactor;
    Path m_customTexOldTV;
    // The texture of m_customTexOldTV on the owning actor template; not stored.
    ResourceID m_textureOldTVID;
};

} // namespace QAN
