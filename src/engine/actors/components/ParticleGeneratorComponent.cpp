/*
 * Drives one particle emitter from its actor. Loading fills the emitter from the template, builds
 * the inputs and registers for three events; those events change the pause flag or an input value,
 * which the next Update picks up. Update applies the inputs first, then places and steps the
 * emitter, and last grows the actor's box. Drawing hashes the particles into the run digest before
 * it renders them.
 */
#include "engine/actors/components/ParticleGeneratorComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/events/EngineEvents.h"
#include "platform/digest/StateDigest.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace QAN
{

namespace
{

// Adds the stream on first use, and again when the cached id is no longer the one found under that
// name. The lock covers the check and the add together, so two threads cannot both add it.
digest::StreamId particlesStream()
{
    static std::mutex s_lock;
    static digest::StreamId s_stream = digest::INVALID_STREAM;
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_stream == digest::INVALID_STREAM || digest::findStream("particles") != s_stream)
        s_stream = digest::addStream("particles");
    return s_stream;
}

// The angle is in radians and the result has length 1 in the x-y plane: 0 gives (1, 0, 0) and a
// quarter turn gives (0, 1, 0).
Vec3d unitDirection(f32 angle)
{
    return Vec3d(std::cos(angle), std::sin(angle), 0.0f);
}

} // namespace

QAN_IMPLEMENT_SERIALIZE(ParticleGeneratorComponent)
QAN_IMPLEMENT_CREATION(ParticleGeneratorComponent, mId_Serialization)

ParticleGeneratorComponent::~ParticleGeneratorComponent()
{
    // The inputs go first, the emitter with the component.
    m_inputList.clear();
}

void ParticleGeneratorComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void ParticleGeneratorComponent::onActorLoaded(HotReloadType hotReload)
{
    const auto* tpl = static_cast<const ParticleGeneratorComponent_Template*>(m_template);
    // Show and reset reach the alpha through the graphic base.
    GraphicComponent::onActorLoaded(hotReload);
    if (!tpl || !m_actor)
        return;
    QAN_ParticleGenerator& gen = m_particleGenerator;
    gen.init(&tpl->m_particleGenerator);
    gen.setMaterial(tpl->m_material);
    // Despite its name this holds a period, the inverse of the frequency: 20 gives 0.05. A
    // frequency of zero becomes an infinite period instead of a division by zero.
    m_maxFrequency = gen.m_params.m_freq != 0.0f ? 1.0f / gen.m_params.m_freq
                                                 : std::numeric_limits<f32>::infinity();
    gen.m_params.setVelocity(unitDirection(m_actor->getAngle()));
    gen.setMaxParticles(gen.m_params.m_maxParticles);
    m_isPause = tpl->m_beginStart ? 0 : 1;
    m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventDie::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
    buildInputList(tpl->m_inputList, m_inputList);
    growActorBox();
}

void ParticleGeneratorComponent::onBecomeActive()
{
    // Update refreshes the position and the angle but not this depth, which is taken when the
    // actor becomes active.
    if (m_actor)
        m_particleGenerator.m_params.m_depth = m_actor->getDepth();
}

void ParticleGeneratorComponent::onResourceLoaded()
{
    m_particleGenerator.computeAMVInfos();
}

void ParticleGeneratorComponent::growActorBox()
{
    if (!m_actor)
        return;
    const AABB& box = m_particleGenerator.m_params.m_bounding;
    // With m_computeAABB set the box is passed on as it is; otherwise it is relative to the actor
    // and has to be converted to world space first.
    if (m_particleGenerator.m_computeAABB)
        m_actor->growAABB(box);
    else
        m_actor->growAABB(ActorBoxUtils::toWorld(*m_actor, box));
}

void ParticleGeneratorComponent::Update(f32 dt)
{
    const auto* tpl = static_cast<const ParticleGeneratorComponent_Template*>(m_template);
    if (!tpl || !m_actor)
        return;
    QAN_ParticleGenerator& gen = m_particleGenerator;
    ParticleGeneratorParameters& params = gen.m_params;
    gen.setFlip(m_actor->getIsFlipped());
    const f32 period = params.m_freq != 0.0f ? 1.0f / params.m_freq : std::numeric_limits<f32>::infinity();
    if (!tpl->m_frequencyInput.isValid())
    {
        // A frequency below the template's is raised to it.
        const f32 p = std::min(period, m_maxFrequency);
        // With a template frequency of 10, m_maxFrequency is 0.1. A current frequency of 5 has a
        // period of 0.2, so the smaller 0.1 wins and the frequency goes back to 10; 20 has a
        // period of 0.05 and stays. If both periods are infinite the frequency stays 0.
        params.m_freq = (std::isfinite(p) && p > 0.0f) ? 1.0f / p : 0.0f;
    }
    else
    {
        // A stopped emitter has no period to give the input: the input then
        // starts from its template period.
        const f32 from = std::isfinite(period) ? period : m_maxFrequency;
        // The input works on the period, not the frequency: at frequency 4 it receives 0.25, and a
        // result of 0.5 sets the frequency to 2. A result of zero gives frequency 0 rather than a
        // division by zero.
        const f32 v = tpl->m_frequencyInput.getValue(std::isfinite(from) ? from : 0.0f, dt, m_inputList);
        params.m_freq = v != 0.0f ? 1.0f / v : 0.0f;
    }
    // The current count goes in and the result is written back over it, so each update starts from
    // the last result and not from the template's value. The particle cap below works the same
    // way.
    if (tpl->m_emitCountInput.isValid())
        params.m_emitParticlesCount =
                Criteria::toUnsigned(tpl->m_emitCountInput.getValue(f32(params.m_emitParticlesCount), dt, m_inputList));
    if (tpl->m_maxParticlesInput.isValid())
        gen.m_maxParticulesClamp =
                Criteria::toUnsigned(tpl->m_maxParticlesInput.getValue(f32(gen.m_maxParticulesClamp), dt, m_inputList));
    // A zero step leaves the particles and the emitter's place alone, though the settings above
    // have still followed their inputs. Place and direction are written before the step so that it
    // runs with this frame's values.
    if (dt > 0.0f)
    {
        params.m_pos = m_actor->getPos();
        params.m_initAngle.m_value = m_actor->getAngle();
        params.setVelocity(unitDirection(m_actor->getAngle()));
        gen.update(dt, m_isPause);
    }
    growActorBox();
}

void ParticleGeneratorComponent::batchPrimitives(const vector<View*>& views)
{
    QAN_ParticleGenerator& gen = m_particleGenerator;
    // This comes before the frequency test so that a stopped emitter, which is not rendered, still
    // feeds the digest.
    feedDigest();
    // The negated comparison also returns for a NaN frequency, which a plain "<= 0" test would let
    // through.
    if (!(gen.m_params.m_freq > 0.0f))
        return;
    gen.m_alpha = m_alpha;
    gen.m_primitiveParam = m_primitiveParam;
    gen.render(this, views);
}

void ParticleGeneratorComponent::feedDigest() const
{
    feedParticlesDigest(m_particleGenerator);
}

void feedParticlesDigest(const QAN_ParticleGenerator& gen)
{
    if (!digest::isEnabled())
        return;
    digest::Hasher h;
    h.u32v(gen.m_activeParticlesCount);
    // The loop covers the whole index range and not just the live count, because dead entries are
    // skipped wherever they stand. Positions are hashed in index order, so the same particles in
    // another order give another hash.
    for (u32 i = 0; i < gen.m_maxParticlesNeed; ++i)
    {
        const QAN_Particle& p = gen.m_pParticleArrayIndex[i];
        if (!p.isAlive())
            continue;
        h.f32v(p.m_pos.m_x);
        h.f32v(p.m_pos.m_y);
        h.f32v(p.m_pos.m_z);
    }
    const u64 value = h.value();
    u8 bytes[8];
    // Shifting writes the lowest byte first whatever the machine's byte order, so equal hashes
    // feed equal bytes.
    for (u32 i = 0; i < 8; ++i)
        bytes[i] = u8(value >> (8 * i));
    digest::feed(particlesStream(), bytes, sizeof(bytes));
}

bool ParticleGeneratorComponent::keepAlive() const
{
    const QAN_ParticleGenerator& gen = m_particleGenerator;
    const bool live = gen.m_activeParticlesCount > 0;
    // An endless or paused emitter would never let its actor go: only its
    // live particles keep it.
    if (!gen.m_generationStarted || m_isPause || gen.m_params.m_emitParticlesCount == 0xFFFFFFFFu)
        return live;
    // With 50 particles to emit and 30 generated, the actor is kept even while none is alive; once
    // 50 are generated, only live ones keep it.
    return live || gen.m_totalParticlesGenerated < gen.m_params.m_emitParticlesCount;
}

void ParticleGeneratorComponent::onEvent(Event* event)
{
    // A shown actor's alpha is set at once or faded; this component never
    // advances the fade, so only a show without a transition time lands.
    GraphicComponent::onEvent(event);
    if (const auto* trigger = DynamicCast<EventTrigger>(event))
    {
        m_isPause = trigger->m_activated ? 0 : 1;
        return;
    }
    if (DynamicCast<EventDie>(event))
    {
        m_isPause = 1;
        return;
    }
    // The first input with that name takes the value and the search stops; an unknown name changes
    // nothing.
    if (const auto* set = DynamicCast<EventSetFloatInput>(event))
        for (Input& input : m_inputList)
            if (input.m_id == set->m_inputName)
            {
                input.f32Value = set->m_inputValue;
                break;
            }
}

QAN_IMPLEMENT_SERIALIZE(ParticleGeneratorComponent_Template)
QAN_IMPLEMENT_CREATION(ParticleGeneratorComponent_Template, mId_Serialization)

ParticleGeneratorComponent_Template::~ParticleGeneratorComponent_Template() = default;

void ParticleGeneratorComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_OBJECT(m_particleGenerator);
    QAN_SERIALIZE_MEMBER(m_startTime);
    QAN_SERIALIZE_MEMBER(m_stopTime);
    // The diffuse texture's path rides in front of the material, in cooked
    // templates only.
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_material);
    QAN_SERIALIZE_MEMBER(m_beginStart);
    QAN_SERIALIZE_CONTAINER(m_inputList);
    QAN_SERIALIZE_OBJECT(m_frequencyInput);
    QAN_SERIALIZE_OBJECT(m_emitCountInput);
    QAN_SERIALIZE_OBJECT(m_maxParticlesInput);
}

ActorComponent* ParticleGeneratorComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) ParticleGeneratorComponent();
}

bool ParticleGeneratorComponent_Template::onTemplateLoaded(int)
{
    // Without an actor template the container is null, and both calls below receive it as null.
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    m_material.onLoaded(container);
    m_particleGenerator.onLoaded(container);
    return true;
}

void ParticleGeneratorComponent_Template::onTemplateDelete(int)
{
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    m_material.onUnLoaded(container);
}

} // namespace QAN
