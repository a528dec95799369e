/*
 * Carries reverb settings as four independent groups of plain values. Each field has a default, so
 * a default-constructed object is complete before a setter is called. A setter writes one field of
 * one group and tells nobody, so a running reverb learns of a change when the object is handed to
 * ReverbBase::setParams. Ranges are not checked here.
 */
#pragma once

// One reverb parameter set per audio back end; the setters store values
// unchanged. Only the console group matters here, the others travel along.

#include "core/Types.h"

namespace aulo
{

// Holds no pointers, so a copy is an independent snapshot that later setter calls on the original
// do not touch.
class ReverbParams
{
public:
    // m_reflectionsDelay, m_rearDelay and m_roomSize have no setter and are written through the
    // public member.
    struct XAudio2Params
    {
        u32 m_reflectionsDelay = 100;
        u8 m_reverbDelay = 12;
        u8 m_rearDelay = 3;
        u8 m_positionLeft = 10;
        u8 m_positionRight = 10;
        u8 m_positionMatrixLeft = 10;
        u8 m_positionMatrixRight = 10;
        u8 m_earlyDiffusion = 2;
        u8 m_lateDiffusion = 2;
        u8 m_lowEQGain = 2;
        u8 m_lowEQCutoff = 2;
        u8 m_highEQGain = 2;
        u8 m_highEQCutoff = 2;
        f32 m_roomFilterFreq = 1000.0f;
        f32 m_roomFilterMain = -10.0f;
        f32 m_roomFilterHF = -10.0f;
        f32 m_reflectionsGain = -10.0f;
        f32 m_reverbGain = -10.0f;
        f32 m_decayTime = 1.0f;
        f32 m_density = 10.0f;
        f32 m_roomSize = 10.0f;
        bool m_disableLateField = true;
    };
    // Also the type of the Orbis group, so a field added or a default changed here applies to
    // both. m_earlyReflectionPattern has no setter.
    struct PS3Params
    {
        f32 m_room = -100.0f;
        f32 m_room_HF = -100.0f;
        f32 m_decay_time = 1.0f;
        f32 m_decay_HF_ratio = 1.0f;
        f32 m_reflections = -100.0f;
        f32 m_reflections_delay = 0.1f;
        f32 m_reverb = -100.0f;
        f32 m_reverb_delay = 0.05f;
        f32 m_diffusion = 10.0f;
        f32 m_density = 10.0f;
        f32 m_HF_reference = 1000.0f;
        // Signed, unlike the pattern fields below, because its default is -1.
        int m_mixChannel = -1;
        u32 m_earlyReflectionPattern = 0;
        u32 m_lateReverbPattern = 0;
        f32 m_earlyReflectionScaler = 10.0f;
        f32 m_LF_reference = 1000.0f;
        f32 m_room_LF = -100.0f;
    };
    using OrbisParams = PS3Params;
    // Each field here is a float with its own setter.
    struct AXParams
    {
        f32 m_coloration = 0.3f;
        f32 m_time = 1.0f;
        f32 m_damping = 0.3f;
        f32 m_preDelay = 0.1f;
        f32 m_crosstalk = 0.3f;
    };

    // The u8 parameters narrow before anything is stored: an integer 300 passed here arrives as
    // 44, so range checks belong in the caller.
    void setXAudio2ReverbDelay(u8 v) { m_xaudio2Params.m_reverbDelay = v; }
    void setXAudio2PositionLeft(u8 v) { m_xaudio2Params.m_positionLeft = v; }
    void setXAudio2PositionRight(u8 v) { m_xaudio2Params.m_positionRight = v; }
    void setXAudio2PositionMatrixLeft(u8 v) { m_xaudio2Params.m_positionMatrixLeft = v; }
    void setXAudio2PositionMatrixRight(u8 v) { m_xaudio2Params.m_positionMatrixRight = v; }
    void setXAudio2EarlyDiffusion(u8 v) { m_xaudio2Params.m_earlyDiffusion = v; }
    void setXAudio2LateDiffusion(u8 v) { m_xaudio2Params.m_lateDiffusion = v; }
    void setXAudio2LowEQGain(u8 v) { m_xaudio2Params.m_lowEQGain = v; }
    void setXAudio2LowEQCutoff(u8 v) { m_xaudio2Params.m_lowEQCutoff = v; }
    void setXAudio2HighEQGain(u8 v) { m_xaudio2Params.m_highEQGain = v; }
    void setXAudio2HighEQCutoff(u8 v) { m_xaudio2Params.m_highEQCutoff = v; }
    void setXAudio2RoomFilterFreq(f32 v) { m_xaudio2Params.m_roomFilterFreq = v; }
    void setXAudio2RoomFilterMain(f32 v) { m_xaudio2Params.m_roomFilterMain = v; }
    void setXAudio2RoomFilterHF(f32 v) { m_xaudio2Params.m_roomFilterHF = v; }
    void setXAudio2ReflectionsGain(f32 v) { m_xaudio2Params.m_reflectionsGain = v; }
    void setXAudio2ReverbGain(f32 v) { m_xaudio2Params.m_reverbGain = v; }
    void setXAudio2DecayTime(f32 v) { m_xaudio2Params.m_decayTime = v; }
    void setXAudio2Density(f32 v) { m_xaudio2Params.m_density = v; }
    void setXAudio2DisableLateField(bool v) { m_xaudio2Params.m_disableLateField = v; }
    // The PS3 setters write m_ps3Params alone. To give the Orbis group the same values, assign the
    // whole struct, which works because both are one type.
    void setPS3Room(f32 v) { m_ps3Params.m_room = v; }
    void setPS3RoomHF(f32 v) { m_ps3Params.m_room_HF = v; }
    void setPS3DecayTime(f32 v) { m_ps3Params.m_decay_time = v; }
    void setPS3DecayHFRatio(f32 v) { m_ps3Params.m_decay_HF_ratio = v; }
    void setPS3Reflections(f32 v) { m_ps3Params.m_reflections = v; }
    void setPS3ReflectionsDelay(f32 v) { m_ps3Params.m_reflections_delay = v; }
    void setPS3Reverb(f32 v) { m_ps3Params.m_reverb = v; }
    void setPS3ReverbDelay(f32 v) { m_ps3Params.m_reverb_delay = v; }
    void setPS3Diffusion(f32 v) { m_ps3Params.m_diffusion = v; }
    void setPS3Density(f32 v) { m_ps3Params.m_density = v; }
    void setPS3HFReference(f32 v) { m_ps3Params.m_HF_reference = v; }
    void setPS3HFReference(int mixChannel) { m_ps3Params.m_mixChannel = mixChannel; }
    void setPS3LateReverbPattern(u32 v) { m_ps3Params.m_lateReverbPattern = v; }
    void setPS3EarlyReflectionScaler(f32 v) { m_ps3Params.m_earlyReflectionScaler = v; }
    void setPS3LFReference(f32 v) { m_ps3Params.m_LF_reference = v; }
    void setPS3RoomLF(f32 v) { m_ps3Params.m_room_LF = v; }
    void setAXColoration(f32 v) { m_axParams.m_coloration = v; }
    void setAXTime(f32 v) { m_axParams.m_time = v; }
    void setAXDamping(f32 v) { m_axParams.m_damping = v; }
    void setAXPreDelay(f32 v) { m_axParams.m_preDelay = v; }
    void setAXCrossTalk(f32 v) { m_axParams.m_crosstalk = v; }

    // The groups are public, so a whole set can be read or replaced at once, and fields without a
    // setter stay reachable.
    XAudio2Params m_xaudio2Params;
    PS3Params m_ps3Params;
    // A separate object, not an alias of m_ps3Params: the two start equal and then drift apart as
    // setters run.
    OrbisParams m_OrbisParams;
    AXParams m_axParams;
};

} // namespace aulo
