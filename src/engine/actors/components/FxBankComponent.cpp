/*
 * Plays particle effects for an actor, each as an instance with its own generator, from
 * descriptors of its template or of the feedback manager. playFx adds an instance and returns a
 * handle; Update places, feeds and ages the instances and removes those that have ended; the batch
 * methods draw the others. Removal moves instances within their vector, so callers keep handles,
 * which are looked up through m_handles, and not instance pointers. The named inputs in
 * m_inputList are shared by the instances and drive generator parameters. The template prepares
 * the materials and holds the feedback textures.
 */
#include "engine/actors/components/FxBankComponent.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ParticleGeneratorComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/physcomponent.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/scene/N3dTree.h"
#include "engine/TemplateManager/OwnedObjects.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>

namespace QAN
{

namespace
{
// Built on the first call, so the id does not depend on the order in which static objects of
// different source files are constructed.
const StringID& boneAlphaId()
{
    static const StringID s_id(0x22918533u);
    return s_id;
}
const StringID& gameTimeId()
{
    static const StringID s_id(0x2F5AD237u);
    return s_id;
}
const StringID& emitterTimeId()
{
    static const StringID s_id(0x84838B9Eu);
    return s_id;
}
} // namespace

QAN_IMPLEMENT_SERIALIZE(FxBankComponent)
QAN_IMPLEMENT_CREATION(FxBankComponent, mId_Serialization)

void FxBankComponent::FxInstance::clear()
{
    // The instance owns its generator. An index of 0 or more means it came from the pool and goes
    // back there; a negative index means it stands alone and is deleted.
    if (m_gen)
    {
        if (m_generatorIndexInPool >= 0)
            QAN_ParticleGenerator::freeGenerator(m_gen, m_generatorIndexInPool);
        else
            delete m_gen;
    }
    // The handle outlives the reset to defaults; endInstance overwrites it afterwards.
    const u32 handle = m_instanceHandle;
    *this = FxInstance();
    m_instanceHandle = handle;
}

FxBankComponent::~FxBankComponent()
{
    clear();
}

// Instances end before the feedback descriptors are released, because endInstance still reads each
// instance's material, which may belong to a feedback descriptor's template.
void FxBankComponent::clear()
{
    // endInstance only empties a slot and does not erase it, so the vector can be walked here and
    // cleared after the loop.
    for (FxInstance& instance : m_activeInstances)
        endInstance(instance);
    m_activeInstances.clear();
    m_handles.clear();
    if (FeedbackFXManager* feedback = FeedbackFXManager::getptr(); feedback && m_actor && !m_feedbackFxs.empty())
        feedback->releaseFxDescriptors(m_actor, nullptr);
    m_feedbackFxs.clear();
}

void FxBankComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
}

void FxBankComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const auto* tpl = static_cast<const FxBankComponent_Template*>(m_template);
    if (!m_actor || !tpl)
        return;
    // Looked up once per load and kept. Either may be null, and setPosAndAngle checks them before
    // use.
    m_animComponent = m_actor->GetComponent<AnimLightComponent>();
    m_physComponent = m_actor->GetComponent<PhysComponent>();
    buildInputList(tpl->m_inputList, m_inputList);
    // The lists are rebuilt from the start because this can run again on a reload.
    m_FxList.clear();
    m_Fx.clear();
    m_draw2D = 0;
    for (const FxDescriptor_Template* desc : tpl->m_FxList)
    {
        if (!desc)
            continue;
        // The first descriptor of a name answers it.
        if (m_Fx.find(desc->m_name) == m_Fx.end())
            m_Fx[desc->m_name] = m_FxList.size();
        FxDescriptor d;
        d.m_template = desc;
        m_FxList.push_back(d);
        if (desc->m_draw2D)
            m_draw2D = 1;
    }
    // The inputs are set through the actor; death stops the endless effects.
    if (!m_registeredEvents)
    {
        // The flag keeps a repeated load from registering the component twice for the same events.
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventDie::GetClassCRCStatic(), this);
        m_registeredEvents = true;
    }
}

void FxBankComponent::onBecomeInactive()
{
    // The effects end with the actor's activity: their generators go back
    // to the pool and the feedback descriptors to the feedback manager.
    for (FxInstance& instance : m_activeInstances)
        if (instance.m_gen)
        {
            // The instance is stopped and then ended at once, so its live particles do not get to
            // finish, unlike after a death event.
            stopFx(instance, 0);
            endInstance(instance);
        }
    m_activeInstances.clear();
    if (FeedbackFXManager* feedback = FeedbackFXManager::getptr(); feedback && m_actor)
        feedback->releaseFxDescriptors(m_actor, nullptr);
    m_feedbackFxs.clear();
}

void FxBankComponent::onEvent(Event* event)
{
    GraphicComponent::onEvent(event);
    if (const auto* set = DynamicCast<EventSetFloatInput>(event))
        setInput(set->m_inputName, set->m_inputValue);
    else if (DynamicCast<EventDie>(event))
    {
        // Endless effects stop emitting and let their particles live out;
        // counted bursts finish as they are.
        for (FxInstance& instance : m_activeInstances)
            if (instance.m_gen && instance.m_state != InstanceState_Unused && instance.m_descriptor &&
                instance.m_descriptor->m_template &&
                instance.m_descriptor->m_template->m_gen.m_params.m_emitParticlesCount == 0xFFFFFFFFu)
            {
                instance.m_state = InstanceState_Stopping;
                instance.m_gen->stopGeneration();
            }
    }
    else if (DynamicCast<EventReset>(event))
    {
        // A reset removes the effects at once, particles included, where a death lets them fade
        // out.
        for (FxInstance& instance : m_activeInstances)
            endInstance(instance);
        m_activeInstances.clear();
    }
}

// Stores the value in the member that matches the input's declared type. An id that is not in the
// list is ignored, so callers may set inputs this bank does not declare.
void FxBankComponent::setInput(const StringID& id, f32 value)
{
    for (Input& input : m_inputList)
        if (input.m_id == id)
        {
            if (input.m_type == InputType_U32)
                input.u32Value = Criteria::toUnsigned(value);
            else
                input.f32Value = value;
            return;
        }
}

// Adds the material's textures to the actor's resource container, or takes them out again. Each
// add from playFx has to be matched by one removal from endInstance, under the same m_isOwner
// condition, or the container would be left holding too much or too little. Empty texture slots
// are skipped both ways.
void FxBankComponent::lendTextures(const GFX_MATERIAL& material, bool add)
{
    if (!m_actor)
        return;
    ResourceContainer& container = m_actor->getResourceContainer();
    for (u32 slot = 0; slot < TEXSET_ID_COUNT; ++slot)
    {
        const ResourceID& id = material.getTextureResID(TextureSetSubID(slot));
        if (!id.isValid())
            continue;
        if (add)
            container.addResourceFromResId(id);
        else
            container.removeResource(id);
    }
}

// Releases what an instance holds but leaves its slot in m_activeInstances; the caller removes the
// slot. The textures go first, since clear wipes the m_material pointer they are found through.
void FxBankComponent::endInstance(FxInstance& instance)
{
    if (!instance.m_isOwner && instance.m_material)
        lendTextures(*instance.m_material, false);
    // A copy is passed because releaseFXHandle sets its argument to INVALID_HANDLE.
    u32 handle = instance.m_instanceHandle;
    releaseFXHandle(handle);
    instance.clear();
    // clear keeps the old handle, so it has to be overwritten here.
    instance.m_instanceHandle = INVALID_HANDLE;
}

FxBankComponent::FxInstance* FxBankComponent::resolve(u32 handle)
{
    return const_cast<FxInstance*>(static_cast<const FxBankComponent*>(this)->resolve(handle));
}

// Turns a handle into its instance, or null when the handle is stale. The low 16 bits are an index
// into m_handles and the high 16 bits a uid: 0x00050002 means entry 2 with uid 5. The result
// points into m_activeInstances, so it must not be kept across a playFx or an Update.
const FxBankComponent::FxInstance* FxBankComponent::resolve(u32 handle) const
{
    if (handle == INVALID_HANDLE)
        return nullptr;
    const u32 index = handle & 0xFFFFu;
    if (index >= m_handles.size())
        return nullptr;
    const HandleEntry& entry = m_handles[index];
    // A differing uid means the entry has since been given to another effect. A released entry
    // holds 0xFFFF, which fails the size check.
    if (entry.m_uid != (handle >> 16) || entry.m_activeInstanceIdx >= m_activeInstances.size())
        return nullptr;
    return &m_activeInstances[entry.m_activeInstanceIdx];
}

const FxBankComponent::FxInstance* FxBankComponent::getInstance(u32 handle) const
{
    return resolve(handle);
}

// Takes an entry of the handle table for the instance at the given index. Released entries are
// searched for only once the table has more than twice as many entries as there are instances:
// with 2 instances, 5 entries trigger the search while 4 just grow the table.
u32 FxBankComponent::acquireFXHandle(u32 instanceIndex)
{
    const u32 n = m_handles.size();
    u32 at = n;
    if (n != 0 && n > 2 * m_activeInstances.size())
        for (u32 i = 0; i < n; ++i)
            if (m_handles[i].m_activeInstanceIdx == 0xFFFF)
            {
                at = i;
                break;
            }
    if (at == n)
        m_handles.push_back(HandleEntry());
    HandleEntry& entry = m_handles[at];
    entry.m_activeInstanceIdx = u16(instanceIndex);
    // A new uid for each use makes handles from the entry's earlier use fail in resolve.
    entry.m_uid = m_uidHandleGenerator++;
    return (u32(entry.m_uid) << 16) | at;
}

// Frees the handle's table entry if the uid still matches, so that a stale handle cannot free an
// entry now used by another effect. The argument becomes INVALID_HANDLE in every case.
void FxBankComponent::releaseFXHandle(u32& handle)
{
    const u32 index = handle & 0xFFFFu;
    if (handle != INVALID_HANDLE && index < m_handles.size() && m_handles[index].m_uid == (handle >> 16))
    {
        m_handles[index].m_activeInstanceIdx = 0xFFFF;
        // Only the tail is trimmed, because live handles contain their entry's index and entries
        // cannot shift. With entry 0 in use and entry 1 already free, releasing entry 2 leaves a
        // table of one entry.
        while (!m_handles.empty() && m_handles.back().m_activeInstanceIdx == 0xFFFF)
            m_handles.pop_back();
    }
    handle = INVALID_HANDLE;
}

// Points an entry at its instance's new place after Update has moved it; the handle the caller
// holds stays the same.
void FxBankComponent::relocateFXHandleEntry(u32 handle, u32 newIndex)
{
    const u32 index = handle & 0xFFFFu;
    if (handle != INVALID_HANDLE && index < m_handles.size() && m_handles[index].m_uid == (handle >> 16))
        m_handles[index].m_activeInstanceIdx = u16(newIndex);
}

// Starts an effect and returns its handle, or INVALID_HANDLE when there is no actor, template,
// descriptor or generator, or when the limit is passed. The checks that can refuse come before the
// textures are lent and the instance is added, so a refusal has nothing to undo.
u32 FxBankComponent::playFx(const StringID& name, const playFxParams& params)
{
    const auto* tpl = static_cast<const FxBankComponent_Template*>(m_template);
    if (!m_actor || !tpl)
        return INVALID_HANDLE;
    FxDescriptor* descriptor = nullptr;
    if (params.m_FxDesc)
    {
        // Feedback descriptors are kept by name, so playing a name again reuses the descriptor
        // obtained the first time, whatever m_FxDesc the later call passes.
        auto found = m_feedbackFxs.find(name);
        if (found != m_feedbackFxs.end())
            descriptor = found->second;
        else if (FeedbackFXManager* feedback = FeedbackFXManager::getptr())
            if ((descriptor = feedback->getNewFxDescriptor(m_actor, params.m_FxDesc)) != nullptr)
                m_feedbackFxs[name] = descriptor;
    }
    else
    {
        auto found = m_Fx.find(name);
        if (found != m_Fx.end() && found->second < m_FxList.size())
            descriptor = &m_FxList[found->second];
    }
    if (!descriptor || !descriptor->m_template)
        return INVALID_HANDLE;
    // Refused only once the count is already past the limit: one instance
    // more than the limit may run, which effects tuned on the limit expect.
    if (m_activeInstances.size() > tpl->m_maxActiveInstance)
        return INVALID_HANDLE;
    int poolIndex = -1;
    QAN_ParticleGenerator* gen = QAN_ParticleGenerator::getGenerator(poolIndex);
    if (!gen)
        return INVALID_HANDLE;
    const FxDescriptor_Template& desc = *descriptor->m_template;
    gen->init(&desc.m_gen);
    gen->setMaterial(desc.m_material);
    gen->m_generationStarted = 1;
    // Nobody else holds this material's textures: the actor does while the
    // effect runs.
    if (!params.m_isOwner)
        lendTextures(desc.m_material, true);

    m_activeInstances.push_back(FxInstance());
    // The reference is taken after push_back, which may move the whole vector.
    const u32 index = m_activeInstances.size() - 1;
    FxInstance& instance = m_activeInstances[index];
    // A valid bone index takes precedence over m_emitFromBase. setFXPos and attachToBone can
    // change the mode later.
    instance.m_playMode = params.m_boneIndex != 0xFFFFFFFFu ? FXPlayMode_AttachedToBone
                          : params.m_emitFromBase        ? FXPlayMode_ActorBase
                                                         : FXPlayMode_Actor;
    instance.m_generatorIndexInPool = poolIndex;
    instance.m_isOwner = params.m_isOwner;
    instance.m_material = params.m_isOwner ? nullptr : &desc.m_material;
    instance.m_descriptor = descriptor;
    instance.m_gen = gen;
    instance.m_state = InstanceState_Playing;
    instance.m_emitFromBase = params.m_emitFromBase;
    instance.m_useActorSpeed = params.m_useActorSpeed;
    instance.m_useActorOrientation = params.m_useActorOrientation;
    instance.m_useActorAlpha = params.m_useActorAlpha;
    // A negative multiplier stands for no change and becomes 1; a multiplier of 0 is kept.
    gen->m_params.m_lifeTimeMultiplier = params.m_lifeTimeMult >= 0.0f ? params.m_lifeTimeMult : 1.0f;
    instance.m_boneIndex = params.m_boneIndex;
    instance.m_useBoneOrientation = params.m_useBoneOrientation;
    // Start delay in the template's range: with a minimum of 0.2, a maximum of 0.6 and a random
    // value of 0.5 it is 0.4. Until it has run down, updateInstance leaves the generator alone.
    instance.m_timer = desc.m_minDelay + (desc.m_maxDelay - desc.m_minDelay) * Seeder::getSharedSeeder().GetFloat();
    instance.m_name = name;
    // Comes after the instance is added, since acquireFXHandle compares the table's size with the
    // number of instances.
    instance.m_instanceHandle = acquireFXHandle(index);
    // Needs m_gen and m_descriptor to be set, and gives the generator a place before the first
    // Update.
    setPosAndAngle(instance);
    return instance.m_instanceHandle;
}

// Asks the generator to stop emitting and marks the instance; Update removes it later. With
// onlyIfLooping set, an effect with a finite particle count is left running, as 0xFFFFFFFF is the
// count of an endless one.
void FxBankComponent::stopFx(FxInstance& instance, int onlyIfLooping)
{
    if (!instance.m_gen || instance.m_state == InstanceState_Unused)
        return;
    if (onlyIfLooping && instance.m_descriptor && instance.m_descriptor->m_template &&
        instance.m_descriptor->m_template->m_gen.m_params.m_emitParticlesCount != 0xFFFFFFFFu)
        return;
    instance.m_state = InstanceState_Stopping;
    instance.m_gen->stopGeneration();
}

void FxBankComponent::stopFx(u32 handle, int onlyIfLooping)
{
    if (FxInstance* instance = resolve(handle))
        stopFx(*instance, onlyIfLooping);
}

void FxBankComponent::stopFxImmediate(u32 handle)
{
    FxInstance* instance = resolve(handle);
    if (!instance || !instance->m_gen || instance->m_state == InstanceState_Unused)
        return;
    // The instance stays in the list, and its handle still resolves, until Update finds that it
    // has ended.
    instance->m_state = InstanceState_Stopping;
    instance->m_gen->stop();
}

QAN_ParticleGenerator* FxBankComponent::getParticleGenerator(u32 handle) const
{
    const FxInstance* instance = resolve(handle);
    // The pointer is good only while the instance lives, because ending the instance hands the
    // generator back to the pool or deletes it.
    return instance && instance->m_state != InstanceState_Unused ? instance->m_gen : nullptr;
}

// The position is read only in the modes FXPlayMode_Position and FXPlayMode_PositionXYZ, and only
// the second keeps its z; the first takes the actor's depth. The change reaches the generator the
// next time setPosAndAngle runs.
void FxBankComponent::setFXPos(u32 handle, const Vec3d& pos, u32 mode)
{
    FxInstance* instance = resolve(handle);
    if (!instance || !instance->m_gen || instance->m_state == InstanceState_Unused)
        return;
    instance->m_pos = pos;
    instance->m_playMode = mode;
}

void FxBankComponent::attachToBone(u32 handle, u32 boneIndex)
{
    FxInstance* instance = resolve(handle);
    if (!instance || !instance->m_gen || instance->m_state == InstanceState_Unused)
        return;
    instance->m_boneIndex = boneIndex;
    instance->m_playMode = FXPlayMode_AttachedToBone;
}

bool FxBankComponent::isPlaying(u32 handle) const
{
    const FxInstance* instance = resolve(handle);
    return instance && isPlaying(*instance);
}

// Decides whether an effect still has something to show or emit. A started generator that has
// produced nothing yet counts as playing, or a new effect would be removed before its first
// particle. A burst of 10 goes on while fewer than 10 have been generated or some are alive.
bool FxBankComponent::isPlaying(const FxInstance& instance) const
{
    const QAN_ParticleGenerator* g = instance.m_gen;
    if (!g)
        return false;
    if (g->m_generationStarted)
    {
        if (g->m_totalParticlesGenerated == 0)
            return true;
        if (g->m_activeParticlesCount > 0 || g->m_totalParticlesGenerated < g->m_params.m_emitParticlesCount)
            return true;
    }
    else if (g->m_activeParticlesCount > 0)
        return true;
    // An effect still waiting for its start delay counts as playing too.
    return instance.m_timer != 0.0f;
}

bool FxBankComponent::keepAlive() const
{
    for (const FxInstance& instance : m_activeInstances)
        if (instance.m_gen)
            return true;
    return false;
}

// Works out where the generator emits and in which direction, from the play mode, the actor and
// possibly a bone. It needs a valid generator and descriptor, and runs once in playFx and then
// before each generator update.
void FxBankComponent::setPosAndAngle(FxInstance& instance)
{
    QAN_ParticleGenerator& gen = *instance.m_gen;
    const FxDescriptor_Template& desc = *instance.m_descriptor->m_template;
    // BOOL_cond options follow the orientation only while no particle is alive, so that particles
    // already in flight are not turned along with it.
    const bool noLive = gen.m_activeParticlesCount == 0;
    f32 angle = m_actor->getAngle() + desc.m_angleOffset.m_value;
    const int flip = m_actor->getIsFlipped();
    Vec3d p = m_actor->getPos();
    switch (instance.m_playMode)
    {
    case FXPlayMode_AttachedToBone:
        // Without the animation component or the bone, the actor's own position and angle computed
        // above remain in use.
        if (instance.m_boneIndex != 0xFFFFFFFFu && m_animComponent)
            if (const AnimBoneDyn* bone = m_animComponent->getBone(instance.m_boneIndex))
            {
                p = Vec3d(bone->m_Pos.m_x, bone->m_Pos.m_y, p.m_z);
                const bool orient = instance.m_useBoneOrientation == BOOL_true ||
                                    (instance.m_useBoneOrientation == BOOL_cond && noLive);
                if (orient)
                {
                    // The bone's direction comes from its X axis: an axis of (0, 1) gives 1.571.
                    // With an offset of 0.2 the angle is 1.371, or 1.771 when the actor is flipped
                    // and the generator may flip its offset.
                    const f32 a = std::atan2(bone->m_XAxe.m_y, bone->m_XAxe.m_x);
                    angle = (flip && gen.m_params.m_canFlipAngleOffset) ? a + desc.m_angleOffset.m_value
                                                                        : a - desc.m_angleOffset.m_value;
                    // Remembered so that, in the BOOL_cond case, later calls with live particles
                    // reuse this angle.
                    gen.m_LocalRotationZ = angle;
                }
                else if (instance.m_useBoneOrientation == BOOL_cond)
                    angle = gen.m_LocalRotationZ;
                // Published before setInputs runs for this instance, so an input bound to the
                // bone's alpha sees the value of the same frame.
                setInput(boneAlphaId(), bone->m_Alpha);
            }
        break;
    case FXPlayMode_ActorBase: p = m_actor->getBase(); break;
    case FXPlayMode_Position:
    case FXPlayMode_PositionXYZ: p = instance.m_pos; break;
    default: break;
    }
    // Every mode except FXPlayMode_PositionXYZ draws at the actor's depth, whatever z was found
    // above.
    if (instance.m_playMode != FXPlayMode_PositionXYZ)
        p.m_z = m_actor->getDepth();
    // Starts from the template's value each time, so the speed does not build up: a template value
    // of 2 at an actor speed of 3 gives 6 on every call.
    if (instance.m_useActorSpeed && m_physComponent)
        gen.m_params.m_velNorm = desc.m_gen.m_params.m_velNorm * m_physComponent->m_speed.norm();
    // An m_angle of 0 means that no extra angle is set. Any other value is added and used as the
    // initial angle even when the actor's orientation is not followed.
    if (instance.m_angle != 0.0f)
    {
        angle += instance.m_angle;
        gen.m_params.m_initAngle.m_value = angle;
    }
    else if (instance.m_useActorOrientation)
        gen.m_params.m_initAngle.m_value = angle;
    Vec3d dir(1.0f, 0.0f, 0.0f);
    if (angle != 0.0f)
        dir = Vec3d(std::cos(angle), std::sin(angle), 0.0f);
    const BOOL_COND useMatrix = gen.m_params.m_useMatrix;
    // With a matrix, rotation and scale go into the generator's local transform and the velocity
    // stays along x, so that the angle is not applied twice. Without one, the velocity itself is
    // turned. BOOL_cond with live particles changes neither.
    if (useMatrix == BOOL_true || (useMatrix == BOOL_cond && noLive))
    {
        gen.m_LocalRotationZ = angle;
        const Vec2d scale = m_actor->getScale();
        gen.m_LocalScale = Vec2d(scale.m_x * gen.m_LocalScaleMultiplier.m_x, scale.m_y * gen.m_LocalScaleMultiplier.m_y);
        gen.m_params.setVelocity(Vec3d(1.0f, 0.0f, 0.0f));
    }
    else if (useMatrix == BOOL_false)
        gen.m_params.setVelocity(dir);
    gen.setFlip(flip);
    gen.m_params.m_is2d = bbool(m_draw2D);
    const Vec3d& o = gen.m_params.m_posOffset;
    // The offset is rotated by the emission direction: an offset of (2, 1) at 90 degrees, where
    // dir is (0, 1), moves the position by (-1, 2).
    gen.m_params.m_pos = Vec3d(p.m_x + o.m_x * dir.m_x - o.m_y * dir.m_y, p.m_y + o.m_x * dir.m_y + o.m_y * dir.m_x,
                               p.m_z + o.m_z);
}

// Passes current parameters through the inputs the descriptor binds and writes the results back.
// Because each getValue call is given the present value, a parameter can carry on from where the
// last frame left it. Parameters without a valid input are left as they are.
void FxBankComponent::setInputs(FxInstance& instance, f32 dt)
{
    const FxDescriptor_Template& desc = *instance.m_descriptor->m_template;
    QAN_ParticleGenerator& gen = *instance.m_gen;
    ParticleGeneratorParameters& params = gen.m_params;
    if (desc.m_frequencyInput.isValid())
    {
        // A stopped frequency has no finite period: the longest period the
        // input can give stands for it.
        const f32 period = params.m_freq != 0.0f ? 1.0f / params.m_freq : desc.m_frequencyInput.m_maxVal;
        const f32 v = desc.m_frequencyInput.getValue(period, dt, m_inputList);
        // The input works on the period, not the frequency: a frequency of 4 goes in as 0.25, and
        // a result of 0.5 comes back as a frequency of 2. A zero or non-finite result stops the
        // emission rate at 0.
        params.m_freq = v != 0.0f && std::isfinite(v) ? 1.0f / v : 0.0f;
    }
    if (desc.m_emitCountInput.isValid())
        params.m_emitParticlesCount =
                Criteria::toUnsigned(desc.m_emitCountInput.getValue(f32(params.m_emitParticlesCount), dt, m_inputList));
    if (desc.m_maxParticlesInput.isValid())
        gen.m_maxParticulesClamp =
                Criteria::toUnsigned(desc.m_maxParticlesInput.getValue(f32(gen.m_maxParticulesClamp), dt, m_inputList));
    if (desc.m_velocityInput.isValid())
        params.m_velNorm = desc.m_velocityInput.getValue(params.m_velNorm, dt, m_inputList);
    if (desc.m_velocityDeltaInput.isValid())
        params.m_velocityVar = desc.m_velocityDeltaInput.getValue(params.m_velocityVar, dt, m_inputList);
    // Stored in radians but handed to the input in degrees, so an input result of 90 is stored as
    // about 1.571.
    if (desc.m_angularSpeedInput.isValid())
        params.m_angularSpeed.m_value =
                desc.m_angularSpeedInput.getValue(params.m_angularSpeed.m_value * 57.29578f, dt, m_inputList) *
                0.017453292f;
    if (desc.m_angularSpeedDeltaInput.isValid())
        params.m_angularSpeedDelta.m_value =
                desc.m_angularSpeedDeltaInput.getValue(params.m_angularSpeedDelta.m_value * 57.29578f, dt,
                                                       m_inputList) *
                0.017453292f;
    if (desc.m_defaultAlphaInput.isValid())
    {
        // Kept apart from the generator's alpha, because drawInstances overwrites that one with
        // the product of this value and the component's alpha when the actor's alpha is used.
        instance.m_fxAlpha = desc.m_defaultAlphaInput.getValue(instance.m_fxAlpha, dt, m_inputList);
        gen.m_alpha = instance.m_fxAlpha;
    }
    else
        instance.m_fxAlpha = 1.0f;
}

AABB FxBankComponent::instanceBox(const FxInstance& instance) const
{
    const QAN_ParticleGenerator& gen = *instance.m_gen;
    // A generator that computes its own box has it used unchanged; otherwise the box is local and
    // has to be scaled and moved to the emission position.
    if (gen.m_computeAABB)
        return gen.m_params.m_bounding;
    const Vec2d scale = m_actor->getScale();
    const AABB& box = gen.m_params.m_bounding;
    Vec2d a(box.getMin().m_x * scale.m_x, box.getMin().m_y * scale.m_y);
    Vec2d b(box.getMax().m_x * scale.m_x, box.getMax().m_y * scale.m_y);
    const Vec2d at(gen.m_params.m_pos.m_x, gen.m_params.m_pos.m_y);
    // A negative scale swaps the two corners, hence the min and max. A local x range of -1 to 3 at
    // scale -1 and position 10 becomes 7 to 11.
    return AABB(Vec2d(std::min(a.m_x, b.m_x) + at.m_x, std::min(a.m_y, b.m_y) + at.m_y),
                Vec2d(std::max(a.m_x, b.m_x) + at.m_x, std::max(a.m_y, b.m_y) + at.m_y));
}

void FxBankComponent::updateAABB(const FxInstance& instance)
{
    m_actor->growAABB(instanceBox(instance));
}

bool FxBankComponent::isSeen(const FxInstance& instance, const vector<View*>& views) const
{
    // The box where the generator is (a box of its own kept local would
    // otherwise be tested around the world's origin), flat at the actor's
    // depth.
    const AABB box = instanceBox(instance);
    const f32 z = m_actor->getDepth();
    const AABB3d box3d(Vec3d(box.getMin().m_x, box.getMin().m_y, z), Vec3d(box.getMax().m_x, box.getMax().m_y, z));
    // Views without a camera cannot see the effect, and one view that does is enough. With no
    // views at all the answer is false.
    for (const View* view : views)
        if (view && view->getCamera() && N3dTree::isBoxInFrustum(view->getCamera()->m_viewFrustum, box3d))
            return true;
    return false;
}

// Advances one instance. During the start delay only the box and the timer are handled. With a
// delay of 0.02 and steps of 0.016, the timer goes to 0.004, then to 0, and the generator first
// runs on the third call.
void FxBankComponent::updateInstance(FxInstance& instance, f32 dt)
{
    if (instance.m_timer == 0.0f)
    {
        QAN_ParticleGenerator& gen = *instance.m_gen;
        // Set for each instance just before its inputs are read, because the input list is shared
        // and would otherwise still hold another emitter's time.
        setInput(emitterTimeId(), gen.m_currentTime);
        setPosAndAngle(instance);
        setInputs(instance, dt);
        gen.update(dt, instance.m_state == InstanceState_Stopping ? 1 : 0);
    }
    updateAABB(instance);
    // The clamp makes the timer exactly 0 at the end, which the equality tests here and in
    // isPlaying depend on.
    instance.m_timer = std::max(instance.m_timer - dt, 0.0f);
}

void FxBankComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    if (!m_actor)
        return;
    // Comes before the loop so that the instances read this frame's input values.
    if (m_fxInputUpdate)
        m_fxInputUpdate->updateFxInput();
    if (SystemAdapter* system = SystemAdapter::getptr())
        setInput(gameTimeId(), f32(system->getTime()));
    // Paused frames (dt 0) neither age nor end effects.
    for (u32 i = 0; i < m_activeInstances.size();)
    {
        FxInstance& instance = m_activeInstances[i];
        if (!instance.m_gen)
        {
            ++i;
            continue;
        }
        const bool manual = instance.m_gen->m_params.m_genMode == PARGEN_MODE_MANUAL;
        // An effect in manual mode ends only when it has been stopped; the others end when
        // isPlaying finds nothing left.
        const bool ends = manual ? instance.m_state == InstanceState_Stopping : !isPlaying(instance);
        if (!ends)
        {
            if (dt > 0.0f)
                updateInstance(instance, dt);
            else
                updateAABB(instance);
            ++i;
            continue;
        }
        // The ended slot is filled with the last instance, and i is not advanced, so the moved
        // instance is examined next. With three instances and the first one ending, the third
        // moves to index 0.
        endInstance(instance);
        const u32 last = m_activeInstances.size() - 1;
        if (i != last)
        {
            // The copy takes over the generator pointer, so the last slot is popped without ending
            // it, and its handle entry is redirected to the new index.
            m_activeInstances[i] = m_activeInstances[last];
            relocateFXHandleEntry(m_activeInstances[i].m_instanceHandle, i);
        }
        m_activeInstances.pop_back();
    }
}

void FxBankComponent::drawInstances(const vector<View*>& views, bool twoD)
{
    const auto* tpl = static_cast<const FxBankComponent_Template*>(m_template);
    for (FxInstance& instance : m_activeInstances)
    {
        QAN_ParticleGenerator* gen = instance.m_gen;
        if (!gen)
            continue;
        // An effect with nothing alive yet is skipped where no view sees it.
        if (!twoD && tpl && tpl->m_FxVisibilityTest && gen->m_activeParticlesCount == 0 && m_actor &&
            !isSeen(instance, views))
            continue;
        // The generator's own colour factor and fog setting are saved, since the next assignment
        // replaces the whole block with the component's values.
        const Color factor = gen->m_primitiveParam.m_colorFactor;
        const int staticFog = gen->m_primitiveParam.m_useStaticFog;
        gen->m_primitiveParam = m_primitiveParam;
        gen->m_primitiveParam.m_colorFactor = factor;
        if (!twoD)
            gen->m_params.m_disableLight = bbool(m_disableLight > 0 ? 1 : 0);
        // Combines the component's alpha with the effect's own, so 0.5 and 0.5 draw at 0.25.
        if (instance.m_useActorAlpha)
            gen->m_alpha = m_alpha * instance.m_fxAlpha;
        gen->m_factorColor = m_primitiveParam.m_colorFactor;
        gen->m_renderInTarget = bbool(m_renderInTarget);
        // In 3D, a generator that refuses dynamic fog is switched to static fog; in the other
        // cases its saved setting is put back.
        if (twoD || !gen->m_params.m_ForceNoDynamicFog)
            gen->m_primitiveParam.m_useStaticFog = staticFog;
        else
            gen->m_primitiveParam.m_useStaticFog = 1;
        feedParticlesDigest(*gen);
        gen->render(this, views);
    }
}

void FxBankComponent::batchPrimitives(const vector<View*>& views)
{
    drawInstances(views, false);
}

void FxBankComponent::batchPrimitives2D(const vector<View*>& views)
{
    drawInstances(views, true);
}

QAN_IMPLEMENT_SERIALIZE(FxBankComponent_Template)
QAN_IMPLEMENT_CREATION(FxBankComponent_Template, mId_Serialization)

FxBankComponent_Template::~FxBankComponent_Template()
{
    releaseOwned(m_FxList, isLoadedInPlace());
}

void FxBankComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_FxList);
    QAN_SERIALIZE_CONTAINER(m_inputList);
    QAN_SERIALIZE_MEMBER(m_FxVisibilityTest);
    QAN_SERIALIZE_MEMBER(m_maxActiveInstance);
}

ActorComponent* FxBankComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) FxBankComponent();
}

FxDescriptor_Template* FxBankComponent_Template::findDescriptor(const StringID& name) const
{
    for (FxDescriptor_Template* desc : m_FxList)
        if (desc && desc->m_name == name)
            return desc;
    return nullptr;
}

bool FxBankComponent_Template::onTemplateLoaded(int hotReload)
{
    GraphicComponent_Template::onTemplateLoaded(hotReload);
    // The limit from the data is cut down to MAX_ACTIVE_INSTANCES before playFx gets to read it.
    if (m_maxActiveInstance > MAX_ACTIVE_INSTANCES)
        m_maxActiveInstance = MAX_ACTIVE_INSTANCES;
    // Null when the template belongs to no actor template; the load and unload calls are then
    // given a null container.
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    m_materialMap.clear();
    for (FxDescriptor_Template* desc : m_FxList)
        if (desc)
        {
            desc->m_material.onLoaded(container);
            desc->m_gen.onLoaded(container);
            m_materialMap[desc->m_name] = &desc->m_material;
        }
    return true;
}

// Holds the extra effects that the feedback manager offers for these tags, along with their
// textures. Fewer than two tags ask for nothing. A non-empty m_feedbackTags marks them as held, so
// a second call returns early until onTemplateDelete has cleared it.
void FxBankComponent_Template::acquireFeedbackFx(const vector<StringID>& feedbackTags)
{
    FeedbackFXManager* feedback = FeedbackFXManager::getptr();
    // Once per template: a reload of the controller finds them held.
    if (!feedback || !m_feedbackTags.empty() || feedbackTags.size() < 2)
        return;
    m_feedbackTags = feedbackTags;
    vector<const FxDescriptor_Template*> descriptors;
    feedback->acquireAdditionnalFXDescriptors(feedbackTags, descriptors);
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    for (const FxDescriptor_Template* desc : descriptors)
    {
        // A name already in the map keeps its material, so the template's own effects take
        // precedence and the feedback material's textures are not added for it.
        if (m_materialMap.find(desc->m_name) != m_materialMap.end())
            continue;
        m_materialMap[desc->m_name] = &desc->m_material;
        for (u32 slot = 0; slot < TEXSET_ID_COUNT && container; ++slot)
        {
            const ResourceID& id = desc->m_material.getTextureResID(TextureSetSubID(slot));
            if (!id.isValid())
                continue;
            container->addResourceFromResId(id);
            // Recorded once per add, so that onTemplateDelete removes exactly as many as were
            // added here.
            m_feedbackTextures.push_back(id);
        }
    }
}

void FxBankComponent_Template::onTemplateDelete(int hotReload)
{
    ResourceContainer* container = m_actorTemplate ? m_actorTemplate->getResourceContainer() : nullptr;
    for (FxDescriptor_Template* desc : m_FxList)
        if (desc)
            desc->m_material.onUnLoaded(container);
    // The textures are remembered by id: the feedback table may be gone.
    for (const ResourceID& id : m_feedbackTextures)
        if (container)
            container->removeResource(id);
    m_feedbackTextures.clear();
    if (FeedbackFXManager* feedback = FeedbackFXManager::getptr(); feedback && !m_feedbackTags.empty())
        feedback->releaseAdditionnalFXDescriptors(m_feedbackTags);
    // Clearing the tags lets a later load acquire the feedback effects again.
    m_feedbackTags.clear();
    m_materialMap.clear();
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
