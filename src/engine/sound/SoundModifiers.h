#pragma once

#include "AuloEngine/Routing/FilterParams.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/sound/SoundModifier.h"

namespace QAN
{

#define QAN_DECLARE_SOUND_MODIFIER(ClassName, ParentName)                         \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName)                          \
                                                                                  \
public:                                                                           \
    void Serialize(::QAN::CSerializerObject* serializer, u32 flags) override;     \
    void SerializeImpl(::QAN::CSerializerObject* serializer, u32 flags) override; \
    ::QAN::IRTTIObject* CreateNewObject() const override;

// 1 up to `min`, falling linearly to 0 at `max`, 0 beyond.
f32 soundRollOff(f32 distance, f32 min, f32 max);
// The instance's position through the first view, -1..1 across its viewport
// with 0 at the centre; false without a view.
bool soundScreenPosition(const SoundInstance* instance, f32& x, f32& y);

// Volume falls with the distance from the screen centre.
class ScreenRollOff : public SoundModifier
{
    QAN_DECLARE_SOUND_MODIFIER(ScreenRollOff, SoundModifier)
    f32 getVolume(const SoundInstance* instance) override;
    // At a normalised screen position.
    f32 volumeAt(f32 x, f32 y) const;

    f32 m_distanceMin = 0.0f;
    f32 m_distanceMax = 2.0f;
};

// Volume falls with the horizontal and vertical distances apart.
class ScreenRollOffXY : public SoundModifier
{
    QAN_DECLARE_SOUND_MODIFIER(ScreenRollOffXY, SoundModifier)
    f32 getVolume(const SoundInstance* instance) override;
    f32 volumeAt(f32 x, f32 y) const;

    u32 m_useX = 1;
    u32 m_useY = 1;
    f32 m_distanceMinX = 0.0f;
    f32 m_distanceMaxX = 2.0f;
    f32 m_distanceMinY = 0.0f;
    f32 m_distanceMaxY = 2.0f;
};

// Volume falls with the depth between the sound and the listener. Data
// normally sets both limits; without them the sound is full up to one unit
// and silent from ten.
class ZRollOff : public SoundModifier
{
    QAN_DECLARE_SOUND_MODIFIER(ZRollOff, SoundModifier)
    f32 getVolume(const SoundInstance* instance) override;

    f32 m_distanceMax = 10.0f;
    f32 m_distanceMin = 1.0f;
};

// Pan from the horizontal screen position: centred within +-min, full at +-max.
class SpatializedPanning : public SoundModifier
{
    QAN_DECLARE_SOUND_MODIFIER(SpatializedPanning, SoundModifier)
    f32 getPan(const SoundInstance* instance) override;
    // At a normalised horizontal screen position.
    f32 panAt(f32 x) const;

    f32 m_widthMin = 0.5f;
    f32 m_widthMax = 2.0f;
};

// Pitch shift from the sound's and the listener's motion along the line
// between them.
class Doppler : public SoundModifier
{
    QAN_DECLARE_SOUND_MODIFIER(Doppler, SoundModifier)
    f32 getPitch(const SoundInstance* instance) override;
    bool modifiesPitch() const override { return true; }

    static constexpr f32 SPEED_OF_SOUND = 343.2f; // metres per second
    f32 m_factor = 1.0f;
};

// Common part of the kinds an input of the sound's owner drives (no class
// of its own: each kind answers for itself and SoundModifier only).
class SoundInputControl : public SoundModifier
{
public:
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    ProceduralInputData m_input;

protected:
    // The input's value; false (nothing read) when the instance has no inputs.
    bool readInput(const SoundInstance* instance, f32& value);
};

// Reports that it filters but supplies no filter, so it never changes a sound.
class ControlFilter : public SoundInputControl
{
    QAN_DECLARE_SOUND_MODIFIER(ControlFilter, SoundInputControl)
    bool modifiesFilter() const override { return true; }

    f32 m_lastFrequency = 20000.0f;
};

class ControlLinearVolume : public SoundInputControl
{
    QAN_DECLARE_SOUND_MODIFIER(ControlLinearVolume, SoundInputControl)
    f32 getVolume(const SoundInstance* instance) override;

    f32 m_lastVolume = 1.0f;
};

// The input is read in decibels and handed on as a perceptual linear factor.
class ControlDecibelVolume : public SoundInputControl
{
    QAN_DECLARE_SOUND_MODIFIER(ControlDecibelVolume, SoundInputControl)
    f32 getVolume(const SoundInstance* instance) override;

    f32 m_lastVolume = 1.0f;
};

class ControlPitch : public SoundInputControl
{
    QAN_DECLARE_SOUND_MODIFIER(ControlPitch, SoundInputControl)
    bool modifiesPitch() const override { return true; }
    f32 getPitch(const SoundInstance* instance) override;

    f32 m_lastPitch = 1.0f;
};

// Common part of the low- and high-pass controls: blends between the filter
// (activation 1) and the same filter made inaudible (activation 0).
class SoundPassFilterControl : public SoundInputControl
{
public:
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool modifiesFilter() const override { return true; }
    aulo::FilterParams getFilterParams(const SoundInstance* instance) override;
    void onLoaded() override;

    aulo::FilterParams m_filterParams;
    f32 m_frequency = 1.0f;
    f32 m_filterActivationFactor = 1.0f;

protected:
    virtual aulo::FilterParams::Type filterType() const = 0;
};

class ControlLowPassFilter : public SoundPassFilterControl
{
    QAN_DECLARE_SOUND_MODIFIER(ControlLowPassFilter, SoundPassFilterControl)

protected:
    aulo::FilterParams::Type filterType() const override { return aulo::FilterParams::lowPass; }
};

class ControlHighPassFilter : public SoundPassFilterControl
{
    QAN_DECLARE_SOUND_MODIFIER(ControlHighPassFilter, SoundPassFilterControl)

protected:
    aulo::FilterParams::Type filterType() const override { return aulo::FilterParams::highPass; }
};

// Registers the eleven modifier kinds in `factory`.
void registerSoundModifiers(ObjectFactory& factory);

} // namespace QAN
