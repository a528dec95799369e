/*
 * Turns a playing sound's position, speed or input values into volume, pitch, pan or filter
 * parameters. The screen kinds project the sound with soundScreenPosition and pass the result to
 * volumeAt or panAt, while the distance kinds share the ramp of soundRollOff. The input-driven
 * kinds read through readInput and keep their last result in the modifier itself, so a call
 * without inputs repeats it. Pass filters build their parameters in onLoaded, which has to run
 * after loading and before getFilterParams.
 */
#include "engine/sound/SoundModifiers.h"

#include "AuloEngine/Routing/Volume.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/display/View.h"
#include "engine/sound/SoundInstance.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

// Overrides CreateNewObject, which returns null in the base. The new object is
// default-constructed, not a copy of the one it is called on.
#define QAN_IMPLEMENT_SOUND_MODIFIER(ClassName)               \
    QAN_IMPLEMENT_SERIALIZE(ClassName)                        \
    IRTTIObject* ClassName::CreateNewObject() const           \
    {                                                         \
        return new (MemoryId::mId_Serialization) ClassName(); \
    }

f32 soundRollOff(f32 distance, f32 min, f32 max)
{
    if (distance <= min)
        return 1.0f;
    // min == max: everything past min is beyond the ramp. max below min
    // makes the ratio negative, which the clamp turns into full volume.
    const f32 t = max != min ? (distance - min) / (max - min) : 1.0f;
    return 1.0f - std::clamp(t, 0.0f, 1.0f);
}

// Projects the sound into the first view and rescales so that 0 is the centre of the viewport and
// -1 and 1 its edges; a sound off screen lands outside that range. In a viewport 1280 wide, a
// projected x of 960 becomes 2 * 960 / 1280 - 1 = 0.5. On false both outputs are 0 and callers
// fall back to their neutral value.
bool soundScreenPosition(const SoundInstance* instance, f32& x, f32& y)
{
    x = 0.0f;
    y = 0.0f;
    if (!instance || View::m_views.empty() || !View::m_views[0])
        return false;
    const View& view = *View::m_views[0];
    const GFX_Viewport& viewport = view.getViewport();
    if (viewport.m_width <= 0.0f || viewport.m_height <= 0.0f)
        return false;
    Vec3d projected;
    view.compute3DTo2D(instance->m_pos, projected);
    x = 2.0f * projected.m_x / viewport.m_width - 1.0f;
    y = 2.0f * projected.m_y / viewport.m_height - 1.0f;
    return true;
}

QAN_IMPLEMENT_SOUND_MODIFIER(ScreenRollOff)
void ScreenRollOff::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_distanceMin);
    QAN_SERIALIZE_MEMBER(m_distanceMax);
}

f32 ScreenRollOff::getVolume(const SoundInstance* instance)
{
    f32 x, y;
    if (!soundScreenPosition(instance, x, y))
        return 1.0f;
    return volumeAt(x, y);
}

// Radial distance from the screen centre: (0.6, 0.8) is at 1.0, a corner at about 1.41. Each axis
// is scaled by its own viewport size, so on a non-square viewport points of equal volume form an
// ellipse.
f32 ScreenRollOff::volumeAt(f32 x, f32 y) const
{
    return soundRollOff(std::sqrt(x * x + y * y), m_distanceMin, m_distanceMax);
}

QAN_IMPLEMENT_SOUND_MODIFIER(ScreenRollOffXY)
void ScreenRollOffXY::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_distanceMinX);
    QAN_SERIALIZE_MEMBER(m_distanceMaxX);
    QAN_SERIALIZE_MEMBER(m_distanceMinY);
    QAN_SERIALIZE_MEMBER(m_distanceMaxY);
    QAN_SERIALIZE_MEMBER(m_useX);
    QAN_SERIALIZE_MEMBER(m_useY);
}

f32 ScreenRollOffXY::getVolume(const SoundInstance* instance)
{
    f32 x, y;
    if (!soundScreenPosition(instance, x, y))
        return 1.0f;
    return volumeAt(x, y);
}

// The axes fade independently and multiply: 0.5 on both gives 0.25. An axis switched off counts as
// 1 and leaves the other alone.
f32 ScreenRollOffXY::volumeAt(f32 x, f32 y) const
{
    const f32 fx = m_useX ? soundRollOff(std::fabs(x), m_distanceMinX, m_distanceMaxX) : 1.0f;
    const f32 fy = m_useY ? soundRollOff(std::fabs(y), m_distanceMinY, m_distanceMaxY) : 1.0f;
    return fx * fy;
}

QAN_IMPLEMENT_SOUND_MODIFIER(ZRollOff)
void ZRollOff::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_distanceMin);
    QAN_SERIALIZE_MEMBER(m_distanceMax);
}

f32 ZRollOff::getVolume(const SoundInstance* instance)
{
    if (!instance)
        return 1.0f;
    // Depth only: a sound at z 5 with the microphone at z -3 is at distance 8, however far apart
    // they are in x and y.
    return soundRollOff(std::fabs(instance->m_pos.m_z - instance->m_micPos.m_z), m_distanceMin, m_distanceMax);
}

QAN_IMPLEMENT_SOUND_MODIFIER(SpatializedPanning)
void SpatializedPanning::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_widthMin);
    QAN_SERIALIZE_MEMBER(m_widthMax);
}

f32 SpatializedPanning::getPan(const SoundInstance* instance)
{
    f32 x, y;
    if (!soundScreenPosition(instance, x, y))
        return 0.0f;
    return panAt(x);
}

// Pan is 0 inside the central band of half-width m_widthMin, full at m_widthMax and linear
// between. With 0.2 and 1.0, x = 0.6 gives 0.5 and x = -0.6 gives -0.5.
f32 SpatializedPanning::panAt(f32 x) const
{
    const f32 min = m_widthMin;
    const f32 max = m_widthMax;
    if (x >= max)
        return 1.0f;
    if (x <= -max)
        return -1.0f;
    if (x >= -min && x <= min)
        return 0.0f;
    // The returns above leave x strictly between the two widths on either side, so max - min is
    // positive here and the division is sound even when both widths are set equal.
    if (x > min)
        return (x - min) / (max - min);
    return (x + min) / (max - min);
}

QAN_IMPLEMENT_SOUND_MODIFIER(Doppler)
void Doppler::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_factor);
}

f32 Doppler::getPitch(const SoundInstance* instance)
{
    if (!instance)
        return 1.0f;
    Vec3d direction = instance->m_pos - instance->m_micPos;
    const f32 length = direction.norm();
    // With the sound exactly at the microphone the direction stays zero, both projections below
    // are 0 and the pitch is 1.
    if (length > 0.0f)
        direction = Vec3d(direction.m_x / length, direction.m_y / length, direction.m_z / length);
    // The direction points from microphone to sound, so a positive vs - vm means they are drawing
    // apart and the pitch drops. With a factor of 1, separating at a tenth of SPEED_OF_SOUND gives
    // 0.9; the clamp keeps the ratio positive at extreme speeds.
    const f32 vs = instance->m_speed.dot(direction);
    const f32 vm = instance->m_micSpeed.dot(direction);
    return std::clamp(1.0f - (vs - vm) * m_factor / SPEED_OF_SOUND, 0.1f, 1.9f);
}

void SoundInputControl::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT(m_input);
}

// On false `value` is left untouched, and callers pass it uninitialised, so they must test the
// result before using it.
bool SoundInputControl::readInput(const SoundInstance* instance, f32& value)
{
    if (!instance || instance->getInputs().empty())
        return false;
    value = m_input.getValue(0.0f, 0.0f, instance->getInputs());
    return true;
}

QAN_IMPLEMENT_SOUND_MODIFIER(ControlFilter)
void ControlFilter::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SoundInputControl::SerializeImpl(serializer, flags);
}

QAN_IMPLEMENT_SOUND_MODIFIER(ControlLinearVolume)
void ControlLinearVolume::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SoundInputControl::SerializeImpl(serializer, flags);
}

f32 ControlLinearVolume::getVolume(const SoundInstance* instance)
{
    f32 value;
    // The stored volume belongs to the modifier, not to the instance: whichever instance last
    // supplied inputs decides what a call without inputs returns.
    if (readInput(instance, value))
        m_lastVolume = std::clamp(value, 0.0f, 1.0f);
    return m_lastVolume;
}

QAN_IMPLEMENT_SOUND_MODIFIER(ControlDecibelVolume)
void ControlDecibelVolume::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SoundInputControl::SerializeImpl(serializer, flags);
}

f32 ControlDecibelVolume::getVolume(const SoundInstance* instance)
{
    f32 value;
    if (readInput(instance, value))
    {
        // The input is in decibels and is limited before the table conversion, so values above 0
        // cannot amplify.
        const f32 dB = std::clamp(value, -100.0f, 0.0f);
        const aulo::Volume* volume = aulo::Volume::singleton();
        if (!volume)
        {
            // Before the audio engine is up: the same tables, built here.
            static const aulo::Volume s_tables;
            volume = &s_tables;
        }
        m_lastVolume = volume->getPsychoLinearFromDecibels(dB);
    }
    return m_lastVolume;
}

QAN_IMPLEMENT_SOUND_MODIFIER(ControlPitch)
void ControlPitch::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SoundInputControl::SerializeImpl(serializer, flags);
}

f32 ControlPitch::getPitch(const SoundInstance* instance)
{
    f32 value;
    // Limited to the same range as the Doppler ratio, so the pitch never reaches zero or turns
    // negative.
    if (readInput(instance, value))
        m_lastPitch = std::clamp(value, 0.1f, 1.9f);
    return m_lastPitch;
}

void SoundPassFilterControl::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The base call loads the input that drives the activation; an override that left it out would
    // lose that input.
    SoundInputControl::SerializeImpl(serializer, flags);
    QAN_SERIALIZE_MEMBER(m_frequency);
}

// Builds the fully active filter once from the loaded frequency, so a later change to m_frequency
// has no effect until this runs again.
void SoundPassFilterControl::onLoaded()
{
    if (!std::isfinite(m_frequency))
    {
        QAN_LOG_ERROR("SoundModifier: pass filter frequency %f refused, the filter stays off", m_frequency);
        m_filterParams = aulo::FilterParams();
        return;
    }
    m_filterParams = aulo::FilterParams(filterType(), m_frequency, 1.0f);
}

aulo::FilterParams SoundPassFilterControl::getFilterParams(const SoundInstance* instance)
{
    f32 value;
    if (readInput(instance, value))
        m_filterActivationFactor = std::clamp(value, 0.0f, 1.0f);
    // The input fades between the active filter and its inactive counterpart. The weight passed is
    // the complement of the activation: an input of 0.25 passes 0.75, and an input of 1 passes 0.
    return aulo::FilterParams::mix(m_filterParams, m_filterParams.getRelatedInactiveFilterParams(),
                                   1.0f - m_filterActivationFactor);
}

QAN_IMPLEMENT_SOUND_MODIFIER(ControlLowPassFilter)
void ControlLowPassFilter::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SoundPassFilterControl::SerializeImpl(serializer, flags);
}

QAN_IMPLEMENT_SOUND_MODIFIER(ControlHighPassFilter)
void ControlHighPassFilter::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SoundPassFilterControl::SerializeImpl(serializer, flags);
}

// Lists the concrete kinds a factory can create; the shared bases SoundInputControl and
// SoundPassFilterControl are left out. A new kind needs its line here as well as the macro above,
// or this factory will not know it when a cooked list names it.
void registerSoundModifiers(ObjectFactory& factory)
{
    factory.RegisterObject<ScreenRollOff>();
    factory.RegisterObject<ScreenRollOffXY>();
    factory.RegisterObject<ZRollOff>();
    factory.RegisterObject<SpatializedPanning>();
    factory.RegisterObject<Doppler>();
    factory.RegisterObject<ControlFilter>();
    factory.RegisterObject<ControlLinearVolume>();
    factory.RegisterObject<ControlDecibelVolume>();
    factory.RegisterObject<ControlPitch>();
    factory.RegisterObject<ControlLowPassFilter>();
    factory.RegisterObject<ControlHighPassFilter>();
}

} // namespace QAN
