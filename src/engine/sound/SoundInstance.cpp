#include "engine/sound/SoundInstance.h"

#include "engine/sound/LimitManager.h"
#include "engine/sound/SoundConfig_Template.h"

#include "AuloEngine/Routing/Volume.h"
#include "core/math/Seeder.h"

#include <algorithm>

namespace QAN
{

namespace
{

f32 soundInstanceClamp01(f32 x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

f32 soundInstanceDecibels(f32 perceptual)
{
    if (const aulo::Volume* volume = aulo::Volume::singleton())
        return volume->getDecibelsFromPsychoLinear(perceptual);
    return aulo::Volume::getDecibels(perceptual);
}

// Random draws of start delays; reproducible from its seed.
Seeder g_soundInstanceRandom(0x5EED1234u);

f32 soundInstanceRandom01()
{
    return f32(g_soundInstanceRandom.GetU32() >> 8) * (1.0f / 16777216.0f);
}

} // namespace

void BaseInstance::initValues(bool keepHandle)
{
    m_baseVolumeDb = 0.0f;
    m_modifierVolumeDb = 0.0f;
    m_currentVolumeDb = -100.0f;
    m_paused = false;
    m_currentPauseFlags = 0;
    m_pauseFadeTimeRemain = 0.0f;
    m_pauseSensitivityMask = 0xFFFFFFFFu;
    m_fadeTimeRemain = 0.0f;
    m_fadeInDuration = 0.0f;
    m_fadeOutDuration = 0.0f;
    m_fadeOutVolumeBeforeChange = 0.0f;
    m_delay = 0.0f;
    if (!keepHandle)
    {
        m_handle = InvalidSoundHandle;
        m_state = InstanceState_Unused;
    }
}

f32 BaseInstance::pauseFadeIn() const
{
    return m_pauseFadeConfig ? m_pauseFadeConfig->m_pauseFadeIn : 0.0f;
}

f32 BaseInstance::pauseFadeOut() const
{
    return m_pauseFadeConfig ? m_pauseFadeConfig->m_pauseFadeOut : 0.0f;
}

void BaseInstance::pause(u32 mask, f32 fade)
{
    m_lastPauseFade = fade;
    const u32 effective = mask & m_pauseSensitivityMask;
    if (m_currentPauseFlags == 0 && effective != 0)
    {
        // A resume still fading in turns round from the level it reached.
        const f32 in = pauseFadeIn();
        if (m_pauseFadeTimeRemain > 0.0f && in > 0.0f)
            m_pauseFadeTimeRemain = (1.0f - m_pauseFadeTimeRemain / in) * pauseFadeOut();
        else
            m_pauseFadeTimeRemain = fade;
    }
    m_currentPauseFlags |= effective;
}

void BaseInstance::resume(u32 mask, f32 fade)
{
    m_lastPauseFade = fade;
    const u32 effective = mask & m_pauseSensitivityMask;
    m_currentPauseFlags &= ~effective;
    if (m_currentPauseFlags != 0 || effective == 0)
        return;
    const f32 out = pauseFadeOut();
    if (m_pauseFadeTimeRemain > 0.0f && out > 0.0f)
        m_pauseFadeTimeRemain = (1.0f - m_pauseFadeTimeRemain / out) * pauseFadeIn();
    else
        m_pauseFadeTimeRemain = fade;
}

bool BaseInstance::isPlaying() const
{
    return m_state != InstanceState_Unused && m_state != InstanceState_Stopped;
}

void BaseInstance::stopVoice()
{
    if (m_state == InstanceState_Stopped || m_state == InstanceState_Unused)
        return;
    m_state = InstanceState_Stopped;
}

void BaseInstance::stop(f32 fade)
{
    if (!isPlaying())
        return;
    m_state = InstanceState_Stopping;
    fadeOut(fade >= 0.0f ? fade : m_fadeOutDuration);
    if (m_fadeOutDuration <= 0.0f)
        stopVoice();
}

void BaseInstance::update(f32 dt)
{
    if (m_currentPauseFlags != 0)
    {
        if (m_pauseFadeTimeRemain <= 0.0f && !m_paused && hasVoice())
        {
            internalPause();
            onPaused();
            m_paused = true;
        }
    }
    else if (m_paused && hasVoice())
    {
        internalResume();
        onResumed();
        m_paused = false;
    }
    if (m_pauseFadeTimeRemain > 0.0f)
        m_pauseFadeTimeRemain -= dt;
    // A delayed or paused sound keeps its fade for when it is heard again.
    if (m_fadeTimeRemain > 0.0f && m_state != InstanceState_Delay && m_currentPauseFlags == 0)
    {
        m_fadeTimeRemain -= dt;
        if (m_fadeTimeRemain <= 0.0f)
        {
            m_fadeTimeRemain = 0.0f;
            m_fadeInDuration = 0.0f;
        }
    }
    if (m_delay > 0.0f)
        m_delay = std::max(m_delay - dt, 0.0f);
}

void BaseInstance::fadeIn()
{
    m_fadeTimeRemain = m_fadeInDuration;
}

void BaseInstance::fadeOut(f32 duration)
{
    if (m_fadeTimeRemain <= 0.0f || duration <= 0.0f)
        m_fadeTimeRemain = duration;
    else if (m_fadeInDuration > 0.0f)
        m_fadeTimeRemain = (1.0f - m_fadeTimeRemain / m_fadeInDuration) * duration;
    else if (m_fadeOutDuration > 0.0f)
        m_fadeTimeRemain = (m_fadeTimeRemain / m_fadeOutDuration) * duration;
    else
        m_fadeTimeRemain = 0.0f;
    m_fadeOutDuration = duration;
}

f32 BaseInstance::getFadeFactor() const
{
    if (m_fadeTimeRemain > 0.0f)
    {
        if (m_state == InstanceState_Stopping)
            return m_fadeOutDuration > 0.0f ? soundInstanceClamp01(m_fadeTimeRemain / m_fadeOutDuration) : 1.0f;
        if (m_state == InstanceState_Playing)
            return m_fadeInDuration > 0.0f ? soundInstanceClamp01(1.0f - m_fadeTimeRemain / m_fadeInDuration) : 1.0f;
        return 1.0f;
    }
    return (m_state == InstanceState_Stopping && m_fadeOutDuration > 0.0f) ? 0.0f : 1.0f;
}

f32 BaseInstance::getPauseFactor() const
{
    const bool pausing = m_currentPauseFlags != 0;
    if (m_pauseFadeTimeRemain > 0.0f)
    {
        const f32 duration = pausing ? pauseFadeOut() : pauseFadeIn();
        if (duration <= 0.0f)
            return 1.0f;
        return pausing ? soundInstanceClamp01(m_pauseFadeTimeRemain / duration)
                       : soundInstanceClamp01(1.0f - m_pauseFadeTimeRemain / duration);
    }
    return pausing ? 0.0f : 1.0f;
}

f32 BaseInstance::getFadeVolume() const
{
    return soundInstanceDecibels(getFadeFactor() * getPauseFactor());
}

f32 BaseInstance::getLimiterVolume() const
{
    const f32 level = m_baseVolumeDb + m_modifierVolumeDb;
    return m_state == InstanceState_Playing ? level + soundInstanceDecibels(getFadeFactor()) : level;
}

f32 BaseInstance::computeVolumeDb() const
{
    return std::clamp(m_baseVolumeDb + m_modifierVolumeDb + getFadeVolume(), -100.0f, 0.0f);
}

void BaseInstance::setDelay(f32 delay, f32 randomDelay)
{
    const f32 r = soundInstanceRandom01();
    m_delay = std::max(delay + randomDelay * (2.0f * r - 1.0f), 0.0f);
    if (m_delay != 0.0f)
        m_state = InstanceState_Delay;
}

void BaseInstance::clear()
{
    unregisterFromLimiters();
    initValues(false);
}

void BaseInstance::unregisterFromLimiters()
{
    // Cleared before the removal: a limiter never sees a half-registered instance.
    InstanceLimiter* category = m_categoryLimiter;
    InstanceLimiter* owner = m_limiter;
    m_categoryLimiter = nullptr;
    m_limiter = nullptr;
    // The owner's limiter first, then the category's.
    if (owner)
        owner->removeInstance(this);
    if (category)
        category->removeInstance(this);
}

InstanceManager::InstanceManager(u32 capacity)
{
    m_slots.resize(capacity);
}

SoundHandle InstanceManager::acquireInstance()
{
    for (u32 i = 0; i < m_slots.size(); ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.m_used)
            continue;
        slot.m_used = true;
        slot.m_instance = SoundInstance();
        return (u32(slot.m_generation) << 16) | i;
    }
    return InvalidSoundHandle;
}

void InstanceManager::releaseInstance(SoundHandle handle)
{
    if (!getInstance(handle))
        return;
    Slot& slot = m_slots[handle & 0xFFFFu];
    slot.m_used = false;
    ++slot.m_generation;
}

SoundInstance* InstanceManager::getInstance(SoundHandle handle)
{
    const u32 index = handle & 0xFFFFu;
    if (handle == InvalidSoundHandle || index >= m_slots.size())
        return nullptr;
    Slot& slot = m_slots[index];
    if (!slot.m_used || slot.m_generation != (handle >> 16))
        return nullptr;
    return &slot.m_instance;
}

} // namespace QAN
