#pragma once

#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/display/Primitives/Quad3DPrim.h"
#include "engine/musicband/BrickProvider.h"
#include "engine/vexo/VexoOutputTargetManager.h"

namespace QAN
{

class VexoTextureGraphicComponent_Template;

// The surface a video channel is shown on: a material quad whose material
// receives the channel's images while the component is the channel's active
// output target. It joins its channel's output target once loaded and leaves
// it when destroyed; with auto-activation it shows the channel exactly while
// its actor is active (menu previews). While it has a picture it is drawn as
// a world quad the size of its actor's scale, centred on the actor.
//
// It is also the conductor's brick provider for its world's root scene and
// its channel's consumer track: the song's bricks switch it on and off on the
// beat, which is how the coach's video reaches the screen during a song.
// Starts and stops are counted; a stop with no start left is ignored.
class VexoTextureGraphicComponent : public MaterialGraphicComponent, public IVexoOutputTarget, public BrickProvider
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VexoTextureGraphicComponent, MaterialGraphicComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* DEFAULT_CHANNEL = "MainChannel";

    VexoTextureGraphicComponent() = default;
    ~VexoTextureGraphicComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Gives the component a default material to receive the channel's
    // images, then joins the channel's output target.
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    bool needsDraw() const override { return true; }
    // Nothing until the channel has bound a picture to the material.
    void batchPrimitives(const vector<View*>& views) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    // A video surface is never taken for a large opaque occluder.
    void setMaterial(const GFX_MATERIAL& material) override;

    // Brick provider: always ready, the surface switches with the count of
    // started bricks.
    u32 prepareBrick(MusicScoreType score, ObjectRef scene, TrackType type, s32 localStartBeat, s32 duration,
                     const void* userData) override;
    bool isBrickReady(u32 /*id*/) const override { return true; }
    bool isBrickSeekFinished(u32 /*id*/) const override { return true; }
    bool isBrickDiscarded(u32 /*id*/) const override { return true; }
    void startBrick(u32 id) override;
    void stopBrick(u32 id) override;
    u32 getStartCount() const { return m_startCount; }
    TrackType getConductorTrack() const { return m_conductorTrack; }
    // The consumer track of a channel: the four preview channels have their
    // own, every other channel the main one's.
    static TrackType trackTypeOf(StringID channel);

    // The instance's channel when it names one, else the template's
    // ("MainChannel" without a template).
    StringID getChannelID() const override;
    GFX_MATERIAL* getOutputMaterial() const override { return getMaterial(); }
    void setOutputAlpha(f32 alpha) override { m_alpha = alpha; }
    const VexoTextureGraphicComponent_Template* getVexoTemplate() const;
    bool isRegisteredAsTarget() const { return m_registered; }

    // Empty: the template's channel.
    String8 m_channelID;

private:
    bool m_registered = false;
    bool m_providerRegistered = false;
    // The root scene and track the provider is registered under.
    ObjectRef m_sceneUID;
    TrackType m_conductorTrack = TrackType_VideoConsumer;
    u32 m_startCount = 0;
    Quad3DPrim m_quad;
};

class VexoTextureGraphicComponent_Template : public MaterialGraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VexoTextureGraphicComponent_Template, MaterialGraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return VexoTextureGraphicComponent::GetClassCRCStatic(); }

    String8 m_channelID = String8(VexoTextureGraphicComponent::DEFAULT_CHANNEL);
    // Shows the channel with the actor's activity.
    int m_autoActivate = 0;
    // Offered to the conductor's bricks of the world's root scene.
    int m_useConductor = 1;
};

} // namespace QAN
