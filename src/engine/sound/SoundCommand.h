#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/sound/BusDef.h"
#include "engine/sound/BusMix.h"

namespace QAN
{

class ObjectFactory;

// The engine's reverb settings: one group per audio back end, carried
// unchanged to the audio engine, which uses the group of its own console.
class ReverbParams
{
public:
    QAN_DECLARE_SERIALIZE()

    u32 m_XAudio2ReflectionsDelay = 0;
    u8 m_XAudio2ReverbDelay = 0;
    u8 m_XAudio2RearDelay = 0;
    u8 m_XAudio2PositionLeft = 0;
    u8 m_XAudio2PositionRight = 0;
    u8 m_XAudio2PositionMatrixLeft = 0;
    u8 m_XAudio2PositionMatrixRight = 0;
    u8 m_XAudio2EarlyDiffusion = 0;
    u8 m_XAudio2LateDiffusion = 0;
    u8 m_XAudio2LowEQGain = 0;
    u8 m_XAudio2LowEQCutoff = 0;
    u8 m_XAudio2HighEQGain = 0;
    u8 m_XAudio2HighEQCutoff = 0;
    f32 m_XAudio2RoomFilterFreq = 20.0f;
    f32 m_XAudio2RoomFilterMain = 0.0f;
    f32 m_XAudio2RoomFilterHF = 0.0f;
    f32 m_XAudio2ReflectionsGain = 0.0f;
    f32 m_XAudio2ReverbGain = 0.0f;
    f32 m_XAudio2DecayTime = 0.1f;
    f32 m_XAudio2Density = 0.0f;
    f32 m_XAudio2RoomSize = 1.0f;
    u32 m_XAudio2DisableLateField = 1;
    f32 m_PS3Room = 0.0f;
    f32 m_PS3Room_HF = 0.0f;
    f32 m_PS3Decay_time = 0.1f;
    f32 m_PS3Decay_HF_ratio = 0.1f;
    f32 m_PS3Reflections = 0.0f;
    f32 m_PS3Reflections_delay = 0.0f;
    f32 m_PS3Reverb = 0.0f;
    f32 m_PS3Reverb_delay = 0.0f;
    f32 m_PS3Diffusion = 0.0f;
    f32 m_PS3Density = 0.0f;
    f32 m_PS3_HF_reference = 20.0f;
    s32 m_PS3MixChannel = -1;
    u32 m_PS3EarlyReflectionPattern = 0;
    u32 m_PS3LateReverbPattern = 0;
    f32 m_PS3EarlyReflectionScaler = 0.0f;
    f32 m_PS3_LF_reference = 20.0f;
    f32 m_PS3_room_LF = 0.0f;
    f32 m_AXColoration = 0.0f;
    f32 m_AXTime = 0.0f;
    f32 m_AXDamping = 0.0f;
    f32 m_AXPreDelay = 0.0f;
    f32 m_AXCrosstalk = 0.0f;
};

// Base of the data-driven bus changes an EventSoundCommand delivers; each kind
// is made by class CRC through the sound manager's command factory, which it
// publishes here while it lives.
class SoundCommand : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundCommand, IRTTIObject)

public:
    SoundCommand() = default;
    SoundCommand(const SoundCommand&) = default;
    ~SoundCommand() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    static ObjectFactory& getFactory();
    static void setFactory(ObjectFactory* factory);
};

#define QAN_DECLARE_SOUND_COMMAND(ClassName)                                          \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, SoundCommand)                            \
                                                                                      \
public:                                                                               \
    void Serialize(::QAN::CSerializerObject* serializer, u32 flags) override;         \
    void SerializeImpl(::QAN::CSerializerObject* serializer, u32 flags) override;     \
    ::QAN::IRTTIObject* CreateNewObject() const override;

// Fades every listed bus to a volume.
class BusVolumeCommand : public SoundCommand
{
    QAN_DECLARE_SOUND_COMMAND(BusVolumeCommand)

    vector<StringID> m_busList;
    f32 m_volume = 0.0f; // decibels
    f32 m_time = 0.0f;   // seconds
};

// Fades every listed bus to a filter (quality 1, over half a second).
class BusFilterCommand : public SoundCommand
{
    QAN_DECLARE_SOUND_COMMAND(BusFilterCommand)

    vector<StringID> m_busList;
    f32 m_frequency = 0.0f;
    FilterType m_filterType = FilterType_None;
};

// Fades every listed bus to a pitch over half a second.
class BusPitchCommand : public SoundCommand
{
    QAN_DECLARE_SOUND_COMMAND(BusPitchCommand)

    vector<StringID> m_busList;
    f32 m_pitch = 1.0f;
};

// Plays (activate set) or stops a named bus mix.
class BusMixCommand : public SoundCommand
{
    QAN_DECLARE_SOUND_COMMAND(BusMixCommand)

    StringID m_name;
    u32 m_activate = 0;
    BusMix m_busMix;
};

// Switches a named reverb on an aux effect and the listed buses' sends to it.
class AuxReverbCommand : public SoundCommand
{
    QAN_DECLARE_SOUND_COMMAND(AuxReverbCommand)

    StringID m_name;
    u32 m_activate = 1;
    vector<StringID> m_busList;
    f32 m_factor = 0.0f;
    u32 m_aux = 0xFFFFFFFFu; // no effect
    f32 m_blendDuration = 0.0f;
    ReverbParams m_params;
};

// Registers the five command kinds in `factory`.
void registerSoundCommands(ObjectFactory& factory);

} // namespace QAN
