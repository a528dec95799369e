/*
 * Reads and writes the feedback table as a nest of records: the manager template holds Target
 * records by actor type, each holds Action records by target type, and each of those holds the
 * FXControl records by action. Serializing the manager therefore walks the whole tree through the
 * SerializeImpl of each level. The manager also owns two descriptor lists, which it frees on
 * destruction, and passes the load and delete notices on to the sound descriptors. FXControl::init
 * is a separate step that derives the flags from the names once they are filled in.
 */
#include "engine/actors/managers/FeedbackFXManager_Template.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/TemplateManager/OwnedObjects.h"
#include "engine/display/FxDescriptor.h"
#include "engine/sound/SoundDescriptor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(FXControl)

void FXControl::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    (void)flags;
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_fxStopOnEndAnim);
    QAN_SERIALIZE_MEMBER(m_fxPlayOnce);
    QAN_SERIALIZE_MEMBER(m_fxEmitFromBase);
    QAN_SERIALIZE_MEMBER(m_fxUseActorSpeed);
    QAN_SERIALIZE_MEMBER(m_fxUseActorOrientation);
    QAN_SERIALIZE_MEMBER(m_fxUseActorAlpha);
    QAN_SERIALIZE_MEMBER(m_fxBoneName);
    QAN_SERIALIZE_MEMBER(m_fxUseBoneOrientation);
    QAN_SERIALIZE_MEMBER(m_sounds);
    QAN_SERIALIZE_MEMBER(m_particles);
    QAN_SERIALIZE_MEMBER(m_wantedSoundChannel);
    QAN_SERIALIZE_MEMBER(m_music);
    QAN_SERIALIZE_MEMBER(m_busMix);
    QAN_SERIALIZE_MEMBER(m_owner);
    // Both enumerations index tables further on: a file with an undeclared
    // value is refused, and the value never stays in the record.
    if (serializer->isReading())
    {
        // The cast to unsigned lets one comparison cover both ends of the range: a stored -1
        // becomes 0xFFFFFFFF and is refused like any value that is too large.
        if (u32(m_fxUseBoneOrientation) >= BOOL_COUNT)
        {
            m_fxUseBoneOrientation = BOOL_false;
            serializer->rejectValue("FX control bone orientation outside 0..2");
        }
        if (u32(m_wantedSoundChannel) >= SoundChannel_COUNT)
        {
            m_wantedSoundChannel = SoundChannel_Default;
            serializer->rejectValue("FX control sound channel outside 0..9");
        }
    }
}

void FXControl::init()
{
    // Bits are only added below, so the zero start drops those left by an earlier call. A control
    // with one valid sound and a valid music name ends at 0x1 | 0x8 = 0x9.
    m_fxFlags = 0;
    // One valid name is enough to set the bit; invalid entries in the list are passed over, and an
    // empty list leaves the bit clear.
    for (const StringID& sound : m_sounds)
        if (sound.isValid())
        {
            m_fxFlags |= FXFlag_Sound;
            break;
        }
    for (const StringID& particle : m_particles)
        if (particle.isValid())
        {
            m_fxFlags |= FXFlag_Particles;
            break;
        }
    if (m_music.isValid())
        m_fxFlags |= FXFlag_Music;
    if (m_busMix.isValid())
        m_fxFlags |= FXFlag_BusMix;
}

QAN_IMPLEMENT_SERIALIZE(Action)

void Action::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    (void)flags;
    QAN_SERIALIZE_MEMBER(m_actions);
}

QAN_IMPLEMENT_SERIALIZE(Target)

void Target::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    (void)flags;
    QAN_SERIALIZE_MEMBER(m_targets);
}

QAN_IMPLEMENT_SERIALIZE(buses)

void buses::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    (void)flags;
    QAN_SERIALIZE_MEMBER(m_actorType);
    QAN_SERIALIZE_MEMBER(m_bus);
}

FeedbackFXManager_Template::~FeedbackFXManager_Template()
{
    // The template's in-place state goes along with each list, because releaseOwned has to know
    // how the descriptors were loaded before it disposes of them.
    releaseOwned(m_soundDescriptorTemplates, isLoadedInPlace());
    releaseOwned(m_FxDescriptorTemplates, isLoadedInPlace());
}

QAN_IMPLEMENT_SERIALIZE(FeedbackFXManager_Template)

void FeedbackFXManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    // The cooked order is not the member order.
    QAN_SERIALIZE_CONTAINER(m_soundDescriptorTemplates);
    QAN_SERIALIZE_CONTAINER(m_FxDescriptorTemplates);
    QAN_SERIALIZE_MEMBER(m_actors);
    QAN_SERIALIZE_CONTAINER(m_busList);
}

IRTTIObject* FeedbackFXManager_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) FeedbackFXManager_Template();
}

void FeedbackFXManager_Template::setLoadedInPlace()
{
    // The template takes the mark first, then hands it to its sound descriptors. Null entries are
    // allowed in the list and skipped, here and in the two notices below.
    TemplateObj::setLoadedInPlace();
    for (SoundDescriptor_Template* descriptor : m_soundDescriptorTemplates)
        if (descriptor)
            descriptor->setLoadedInPlace();
}

bool FeedbackFXManager_Template::onTemplateLoaded(int keep)
{
    (void)keep;
    for (SoundDescriptor_Template* descriptor : m_soundDescriptorTemplates)
        if (descriptor)
            descriptor->onTemplateLoaded();
    // The result does not depend on the descriptors: what their own onTemplateLoaded returns is
    // not looked at.
    return true;
}

void FeedbackFXManager_Template::onTemplateDelete(int keep)
{
    (void)keep;
    for (SoundDescriptor_Template* descriptor : m_soundDescriptorTemplates)
        if (descriptor)
            descriptor->onTemplateDelete();
}

} // namespace QAN
