/*
 * Serializes the bus commands and the reverb settings that one of them carries, and gives access
 * to the factory that makes the commands. Each command kind pairs a SerializeImpl, which visits
 * its members in a fixed order, with a CreateNewObject that returns an empty instance to fill.
 * registerSoundCommands puts the kinds into a factory, and setFactory publishes the one that
 * getFactory returns.
 */
#include "engine/sound/SoundCommand.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/sound/SoundModifier.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ReverbParams)

void ReverbParams::SerializeImpl(CSerializerObject* serializer, u32)
{
    // The order of the calls in this method must match the stored data, since most values are
    // passed without a name and only their position identifies them. The member sizes add up to
    // 140 bytes: 5 words of 4 bytes, 12 single bytes and 27 floats.
    QAN_SERIALIZE_MEMBER(m_XAudio2ReflectionsDelay);
    // The arrays hold pointers, so the loops work on the members themselves and a read fills them
    // in place. Entries follow the declaration order; swapping two would exchange their values
    // without any error.
    u8* bytes[] = {&m_XAudio2ReverbDelay,       &m_XAudio2RearDelay,          &m_XAudio2PositionLeft,
                   &m_XAudio2PositionRight,     &m_XAudio2PositionMatrixLeft, &m_XAudio2PositionMatrixRight,
                   &m_XAudio2EarlyDiffusion,    &m_XAudio2LateDiffusion,      &m_XAudio2LowEQGain,
                   &m_XAudio2LowEQCutoff,       &m_XAudio2HighEQGain,         &m_XAudio2HighEQCutoff};
    for (u8* b : bytes)
        serializer->Serialize(nullptr, *b);
    f32* xaudio[] = {&m_XAudio2RoomFilterFreq, &m_XAudio2RoomFilterMain, &m_XAudio2RoomFilterHF, &m_XAudio2ReflectionsGain,
                     &m_XAudio2ReverbGain,     &m_XAudio2DecayTime,      &m_XAudio2Density,      &m_XAudio2RoomSize};
    for (f32* f : xaudio)
        serializer->Serialize(nullptr, *f);
    // This 32-bit flag sits between two runs of floats, so the runs cannot be merged into one
    // array.
    QAN_SERIALIZE_MEMBER(m_XAudio2DisableLateField);
    f32* ps3[] = {&m_PS3Room,       &m_PS3Room_HF,           &m_PS3Decay_time, &m_PS3Decay_HF_ratio,
                  &m_PS3Reflections, &m_PS3Reflections_delay, &m_PS3Reverb,     &m_PS3Reverb_delay,
                  &m_PS3Diffusion,   &m_PS3Density,           &m_PS3_HF_reference};
    for (f32* f : ps3)
        serializer->Serialize(nullptr, *f);
    QAN_SERIALIZE_MEMBER(m_PS3MixChannel);
    QAN_SERIALIZE_MEMBER(m_PS3EarlyReflectionPattern);
    QAN_SERIALIZE_MEMBER(m_PS3LateReverbPattern);
    // The last run crosses groups: three PS3 values come first, then the five AX ones.
    f32* tail[] = {&m_PS3EarlyReflectionScaler, &m_PS3_LF_reference, &m_PS3_room_LF, &m_AXColoration,
                   &m_AXTime,                   &m_AXDamping,        &m_AXPreDelay,   &m_AXCrosstalk};
    for (f32* f : tail)
        serializer->Serialize(nullptr, *f);
}

namespace SoundCommandImpl
{
PublishedFactory& published()
{
    // A local static is built on the first call, so the holder is ready even when another file's
    // static initialiser asks for it.
    static PublishedFactory s_factory("SoundCommand");
    return s_factory;
}
} // namespace SoundCommandImpl

SoundCommand::~SoundCommand() = default;

void SoundCommand::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

// The base has no data of its own. The derived versions do not call it, so a member added here
// would need a call in each of them.
void SoundCommand::SerializeImpl(CSerializerObject*, u32) {}

ObjectFactory& SoundCommand::getFactory()
{
    return SoundCommandImpl::published().get();
}

void SoundCommand::setFactory(ObjectFactory* factory)
{
    SoundCommandImpl::published().set(factory);
}

// Defines what QAN_DECLARE_SOUND_COMMAND declares, except SerializeImpl, which each class writes
// itself. The new object comes from the serialization memory and belongs to the caller.
#define QAN_IMPLEMENT_SOUND_COMMAND(ClassName)                     \
    QAN_IMPLEMENT_SERIALIZE(ClassName)                             \
    IRTTIObject* ClassName::CreateNewObject() const                \
    {                                                              \
        return new (MemoryId::mId_Serialization) ClassName();      \
    }

QAN_IMPLEMENT_SOUND_COMMAND(BusVolumeCommand)
void BusVolumeCommand::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_busList);
    QAN_SERIALIZE_MEMBER(m_volume);
    QAN_SERIALIZE_MEMBER(m_time);
}

QAN_IMPLEMENT_SOUND_COMMAND(BusFilterCommand)
void BusFilterCommand::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_busList);
    QAN_SERIALIZE_MEMBER(m_frequency);
    QAN_SERIALIZE_MEMBER(m_filterType);
}

QAN_IMPLEMENT_SOUND_COMMAND(BusPitchCommand)
void BusPitchCommand::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_busList);
    QAN_SERIALIZE_MEMBER(m_pitch);
}

QAN_IMPLEMENT_SOUND_COMMAND(BusMixCommand)
void BusMixCommand::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_activate);
    QAN_SERIALIZE_OBJECT(m_busMix);
}

QAN_IMPLEMENT_SOUND_COMMAND(AuxReverbCommand)
void AuxReverbCommand::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_activate);
    QAN_SERIALIZE_CONTAINER(m_busList);
    QAN_SERIALIZE_MEMBER(m_factor);
    QAN_SERIALIZE_MEMBER(m_aux);
    QAN_SERIALIZE_OBJECT(m_params);
    // Visited after the reverb settings although declared before them; the order of these calls
    // counts, not that of the members.
    QAN_SERIALIZE_MEMBER(m_blendDuration);
}

void registerSoundCommands(ObjectFactory& factory)
{
    // A new command kind must be added here too, or a factory filled by this function cannot make
    // it.
    factory.RegisterObject<BusVolumeCommand>();
    factory.RegisterObject<BusFilterCommand>();
    factory.RegisterObject<BusPitchCommand>();
    factory.RegisterObject<BusMixCommand>();
    factory.RegisterObject<AuxReverbCommand>();
}

} // namespace QAN
