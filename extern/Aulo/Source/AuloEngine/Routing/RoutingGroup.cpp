/*
 * Runs the timed fades of a bus and, in SoftwareRoutingGroup, combines its values with those of
 * its parents. A public setter either applies its value at once or records a fade that updateFade
 * then advances; both ways end in an apply method, which remembers the value and passes it to the
 * subclass. The software group stores it and raises a flag. Children poll those flags and pull the
 * combined values, so the flags have to stay up until every descendant has updated.
 */
#include "AuloEngine/Routing/RoutingGroup.h"

namespace aulo
{

namespace routing_group_detail
{
// Both bounds are exclusive. The lower one also keeps zero out of the divisions by duration in
// updateFade.
bool isFadeDuration(f32 duration)
{
    return duration > 0.01f && duration < 100.0f;
}
// Does not clamp t. updateFade calls it only while the elapsed time is below the duration and uses
// the exact end value after that.
f32 lerp(f32 from, f32 to, f32 t)
{
    return from + (to - from) * t;
}
} // namespace routing_group_detail

// The remembered value is where the next fade starts, so it must be updated on every step, not
// just at the end of a fade.
void RoutingGroup::applyDecibelVolume(f32 dB)
{
    m_currentDecibelVolume = dB;
    internalSetDecibelVolume(dB);
}

void RoutingGroup::applyPitch(f32 pitch)
{
    m_currentPitch = pitch;
    internalSetPitch(pitch);
}

void RoutingGroup::applyFilterParams(const FilterParams& params)
{
    m_currentFilterParams = params;
    internalSetFilterParams(params);
}

void RoutingGroup::applySendToAux(u32 aux, f32 factor)
{
    m_currentSendToAuxFactorArray[aux] = factor;
    internalSendToAux(aux, factor);
}

// Starting a fade applies nothing yet; the first step comes with updateFade. The dB value is
// clamped before the choice, so a fade cannot aim outside -96 to 0.
void RoutingGroup::setDecibelVolume(f32 dB, f32 duration)
{
    dB = Calcs::clamp(dB, -96.0f, 0.0f);
    if (routing_group_detail::isFadeDuration(duration))
    {
        m_fadeVolumeDuration = duration;
        m_currentFadeVolumeTime = 0.0f;
        // Starts from the value now applied, so replacing a running fade makes no jump: a fade
        // from 0 to -20 dB interrupted halfway goes on from -10.
        m_fadeBeginningDecibelVolume = m_currentDecibelVolume;
        m_fadeEndDecibelVolume = dB;
        m_fadingVolume = true;
        return;
    }
    m_fadingVolume = false;
    m_fadeVolumeDuration = m_currentFadeVolumeTime = 0.0f;
    applyDecibelVolume(dB);
}

// Works like the volume setter, but clamps to 0.1 to 1.5, so pitch never reaches zero.
void RoutingGroup::setPitch(f32 pitch, f32 duration)
{
    pitch = Calcs::clamp(pitch, 0.1f, 1.5f);
    if (routing_group_detail::isFadeDuration(duration))
    {
        m_fadePitchDuration = duration;
        m_currentFadePitchTime = 0.0f;
        m_fadeBeginningPitch = m_currentPitch;
        m_fadeEndPitch = pitch;
        m_fadingPitch = true;
        return;
    }
    m_fadingPitch = false;
    m_fadePitchDuration = m_currentFadePitchTime = 0.0f;
    applyPitch(pitch);
}

// The parameters are taken as given, with no clamping here.
void RoutingGroup::setFilterParams(const FilterParams& params, f32 duration)
{
    if (routing_group_detail::isFadeDuration(duration))
    {
        m_fadeFilterDuration = duration;
        m_currentFadeFilterTime = 0.0f;
        m_fadeBeginningFilterParams = m_currentFilterParams;
        m_fadeEndFilterParams = params;
        m_fadingFilter = true;
        return;
    }
    m_fadingFilter = false;
    m_fadeFilterDuration = m_currentFadeFilterTime = 0.0f;
    applyFilterParams(params);
}

// Each aux bus fades on its own timer, so one send can move while another rests. The factor is not
// clamped here; SoftwareRoutingGroup limits the sum when it is read.
void RoutingGroup::setSendToAux(u32 aux, f32 factor, f32 duration)
{
    // The index goes straight into the fade arrays below, so an aux past the last is ignored.
    if (aux >= ms_nbAux)
        return;
    if (routing_group_detail::isFadeDuration(duration))
    {
        m_fadeSendToAuxDurationArray[aux] = duration;
        m_currentFadeSendToAuxTimeArray[aux] = 0.0f;
        m_fadeBeginningSendToAuxFactorArray[aux] = m_currentSendToAuxFactorArray[aux];
        m_fadeEndSendToAuxFactorArray[aux] = factor;
        m_fadingSendToAuxArray[aux] = true;
        return;
    }
    m_fadingSendToAuxArray[aux] = false;
    m_fadeSendToAuxDurationArray[aux] = m_currentFadeSendToAuxTimeArray[aux] = 0.0f;
    applySendToAux(aux, factor);
}

// The four kinds of fade are independent and may run together. With 0 to -20 dB over 2 s and steps
// of 0.5 s, the volume takes -5, -10, -15 and then -20.
void RoutingGroup::updateFade(f32 dt)
{
    using routing_group_detail::lerp;
    if (m_fadingVolume)
    {
        m_currentFadeVolumeTime += dt;
        if (m_currentFadeVolumeTime >= m_fadeVolumeDuration)
        {
            // The end value is applied directly, so a step that overshoots the duration still
            // lands exactly on the target.
            m_fadingVolume = false;
            m_fadeVolumeDuration = m_currentFadeVolumeTime = 0.0f;
            applyDecibelVolume(m_fadeEndDecibelVolume);
        }
        else
        {
            applyDecibelVolume(lerp(m_fadeBeginningDecibelVolume, m_fadeEndDecibelVolume,
                                    m_currentFadeVolumeTime / m_fadeVolumeDuration));
        }
    }
    if (m_fadingPitch)
    {
        m_currentFadePitchTime += dt;
        if (m_currentFadePitchTime >= m_fadePitchDuration)
        {
            m_fadingPitch = false;
            m_fadePitchDuration = m_currentFadePitchTime = 0.0f;
            applyPitch(m_fadeEndPitch);
        }
        else
        {
            applyPitch(lerp(m_fadeBeginningPitch, m_fadeEndPitch, m_currentFadePitchTime / m_fadePitchDuration));
        }
    }
    if (m_fadingFilter)
    {
        m_currentFadeFilterTime += dt;
        if (m_currentFadeFilterTime >= m_fadeFilterDuration)
        {
            m_fadingFilter = false;
            m_fadeFilterDuration = m_currentFadeFilterTime = 0.0f;
            applyFilterParams(m_fadeEndFilterParams);
        }
        else
        {
            // Filters have a type as well as numbers, so the blend is left to FilterParams::mix.
            applyFilterParams(FilterParams::mix(m_fadeBeginningFilterParams, m_fadeEndFilterParams,
                                                m_currentFadeFilterTime / m_fadeFilterDuration));
        }
    }
    for (u32 aux = 0; aux < ms_nbAux; ++aux)
    {
        if (!m_fadingSendToAuxArray[aux])
            continue;
        m_currentFadeSendToAuxTimeArray[aux] += dt;
        if (m_currentFadeSendToAuxTimeArray[aux] >= m_fadeSendToAuxDurationArray[aux])
        {
            m_fadingSendToAuxArray[aux] = false;
            m_fadeSendToAuxDurationArray[aux] = m_currentFadeSendToAuxTimeArray[aux] = 0.0f;
            applySendToAux(aux, m_fadeEndSendToAuxFactorArray[aux]);
        }
        else
        {
            applySendToAux(aux, lerp(m_fadeBeginningSendToAuxFactorArray[aux], m_fadeEndSendToAuxFactorArray[aux],
                                     m_currentFadeSendToAuxTimeArray[aux] / m_fadeSendToAuxDurationArray[aux]));
        }
    }
}

// --- SoftwareRoutingGroup ---

void SoftwareRoutingGroup::internalSetDecibelVolume(f32 dB)
{
    // An unchanged value raises no flag, which spares the children an update.
    if (m_decibelVolume != dB)
    {
        m_decibelVolume.setValue(dB);
        m_childrenNeedUpdateFlags.setFlag(childrenVolume);
    }
}

// Recurses to the root and does not clamp the sum: a group at -60 under a parent at -60 reports
// -120, below the range of a single group.
f32 SoftwareRoutingGroup::getDecibelVolume() const
{
    const f32 own = m_decibelVolume.getValue();
    return m_parentGroup ? own + m_parentGroup->getDecibelVolume() : own;
}

// A parent's change counts as well, because the combined value differs although this group's own
// does not.
bool SoftwareRoutingGroup::childrenNeedVolumeUpdate() const
{
    return m_childrenNeedUpdateFlags.getFlag(childrenVolume) ||
           (m_parentGroup && m_parentGroup->childrenNeedVolumeUpdate());
}

void SoftwareRoutingGroup::internalSetPitch(f32 pitch)
{
    if (m_pitch != pitch)
    {
        m_pitch.setValue(pitch);
        m_childrenNeedUpdateFlags.setFlag(childrenPitch);
    }
}

// Ratios multiply up the chain, so 0.5 under 0.5 plays at 0.25.
f32 SoftwareRoutingGroup::getPitch() const
{
    const f32 own = m_pitch.getValue();
    return m_parentGroup ? own * m_parentGroup->getPitch() : own;
}

bool SoftwareRoutingGroup::childrenNeedPitchUpdate() const
{
    return m_childrenNeedUpdateFlags.getFlag(childrenPitch) ||
           (m_parentGroup && m_parentGroup->childrenNeedPitchUpdate());
}

void SoftwareRoutingGroup::internalSetFilterParams(const FilterParams& params)
{
    if (m_filterParams != params)
    {
        m_filterParams = params;
        m_childrenNeedUpdateFlags.setFlag(childrenFilter);
    }
}

// Yields the strongest filter between this group and the root; on a tie the parent's is returned.
FilterParams SoftwareRoutingGroup::getFilterParams() const
{
    if (!m_parentGroup)
        return m_filterParams;
    const FilterParams parent = m_parentGroup->getFilterParams();
    return m_filterParams > parent ? m_filterParams : parent;
}

bool SoftwareRoutingGroup::childrenNeedFilterUpdate() const
{
    return m_childrenNeedUpdateFlags.getFlag(childrenFilter) ||
           (m_parentGroup && m_parentGroup->childrenNeedFilterUpdate());
}

void SoftwareRoutingGroup::internalSendToAux(u32 aux, f32 factor)
{
    if (aux >= ms_nbAux)
        return;
    if (m_sendToAuxArray[aux] != factor)
    {
        m_sendToAuxArray[aux] = factor;
        // Each aux has its own bit: aux 2 raises 8 << 2, which is 32.
        m_childrenNeedUpdateFlags.setFlag(childrenAux0 << aux);
    }
}

// Sends add up the chain and the sum is held to 0 to 1: 0.7 under a parent's 0.6 gives 1.
f32 SoftwareRoutingGroup::getSendToAuxFactor(u32 aux) const
{
    if (aux >= ms_nbAux)
        return 0.0f;
    const f32 sum = m_sendToAuxArray[aux] + (m_parentGroup ? m_parentGroup->getSendToAuxFactor(aux) : 0.0f);
    return Calcs::clamp(sum, 0.0f, 1.0f);
}

bool SoftwareRoutingGroup::childrenNeedSendToAuxUpdate(u32 aux) const
{
    if (aux >= ms_nbAux)
        return false;
    return m_childrenNeedUpdateFlags.getFlag(childrenAux0 << aux) ||
           (m_parentGroup && m_parentGroup->childrenNeedSendToAuxUpdate(aux));
}

} // namespace aulo
