#pragma once

#include "engine/actors/components/graphiccomponent.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/display/particle/ParticuleGenerator.h"

namespace QAN
{

// One particle emitter of the actor's own, for the actor's whole life: it sits
// on the actor, emits along the actor's angle, starts from load or on a
// trigger, pauses on a trigger off or on death, and three of its settings
// (frequency, emit count, particle cap) can follow the component's inputs.
class ParticleGeneratorComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ParticleGeneratorComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    ParticleGeneratorComponent() = default;
    ~ParticleGeneratorComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    bool keepAlive() const override;
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeActive() override;
    void onResourceLoaded() override;
    void onEvent(Event* event) override;

    QAN_ParticleGenerator& getParticleGenerator() { return m_particleGenerator; }
    const QAN_ParticleGenerator& getParticleGenerator() const { return m_particleGenerator; }

    QAN_ParticleGenerator m_particleGenerator;
    f32 m_maxFrequency = 0.0f;
    int m_isPause = 0;
    vector<Input> m_inputList;

private:
    void growActorBox();
    // Live count and positions, into the run digest's "particles" stream.
    void feedDigest() const;
};

// A generator's live count and particle positions, hashed into the run
// digest's "particles" stream (every drawn generator feeds it once a frame).
void feedParticlesDigest(const QAN_ParticleGenerator& gen);

class ParticleGeneratorComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ParticleGeneratorComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ParticleGeneratorComponent_Template() = default;
    ~ParticleGeneratorComponent_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return ParticleGeneratorComponent::GetClassCRCStatic(); }
    // The material's textures and the baked meshes join the actor template's
    // resources.
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    QAN_ParticleGenerator_Template m_particleGenerator;
    GFXMaterialSerializable m_material;
    f32 m_startTime = 1.0f;
    f32 m_stopTime = 1.0f;
    int m_beginStart = 1;
    ProceduralInputData m_frequencyInput;
    ProceduralInputData m_emitCountInput;
    ProceduralInputData m_maxParticlesInput;
    vector<InputDesc> m_inputList;
};

} // namespace QAN
