/*
 * Combines a child's own volume, pitch and filter with those of its group and pushes the results
 * to the voice through the internal setters. The public setters only store a value and raise a
 * flag; updateRouting does the work later, for whatever the child or its group marks as changed.
 * Aux sends come from the group alone and are balanced against the dry path before they go to the
 * aux manager.
 */
#include "AuloEngine/Routing/RoutingChild.h"

#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Routing/AuxManager.h"
#include "AuloEngine/Routing/RoutingGroup.h"

#include <cmath>

namespace aulo
{

namespace routing_child_detail
{
// Null while there is no engine; callers then treat the number of aux buses as zero or skip the
// hand-over.
AuxManager* engineAuxManager()
{
    Engine* engine = Engine::singleton();
    return engine ? engine->getAuxManager() : nullptr;
}
} // namespace routing_child_detail

// The flag is raised only on a real change, so setting the same volume every frame causes no work.
void RoutingChild::setDecibelVolume(f32 dB)
{
    const f32 clamped = Calcs::clamp(dB, -96.0f, 0.0f);
    if (m_routingDecibelVolume != clamped)
    {
        m_routingDecibelVolume.setValue(clamped);
        m_updateFlags.setFlag(updateVolume);
    }
}

void RoutingChild::setPitch(f32 pitch)
{
    const f32 clamped = Calcs::clamp(pitch, 0.1f, 1.5f);
    if (m_routingPitch != clamped)
    {
        m_routingPitch.setValue(clamped);
        m_updateFlags.setFlag(updatePitch);
    }
}

void RoutingChild::setRoutingFilterParams(const FilterParams& params)
{
    if (m_routingFilterParams != params)
    {
        m_routingFilterParams = params;
        m_updateFlags.setFlag(updateFilter);
    }
}

// Raises no flag and calls no internal setter, so the voice hears the defaults only at a later
// update that is forced or finds a change.
void RoutingChild::resetRoutingValues()
{
    m_routingDecibelVolume.setValue(0.0f);
    m_routingPitch.setValue(1.0f);
    m_routingFilterParams = FilterParams();
    m_toMasterLinearVolume = 1.0f;
    for (f32& send : m_linearVolumeToAuxArray)
        send = 0.0f;
}

// Reads the group's flags without clearing them, since its other children need them too. The base
// setRoutingGroup raises no flag, so a change of group needs force.
void RoutingChild::updateRouting(bool force)
{
    RoutingGroup* group = m_routingGroup;
    if (force || m_updateFlags.getFlag(updateVolume) || (group && group->childrenNeedVolumeUpdate()))
    {
        const f32 own = m_routingDecibelVolume.getValue();
        // Decibels add where linear gains would multiply: -6 in a group at -4 gives -10.
        internalSetDecibelVolume(group ? own + group->getDecibelVolume() : own, false);
    }
    if (force || m_updateFlags.getFlag(updatePitch) || (group && group->childrenNeedPitchUpdate()))
    {
        const f32 own = m_routingPitch.getValue();
        // Pitch is a ratio, so it multiplies: 1.2 in a group at 0.5 gives 0.6.
        internalSetPitch(group ? own * group->getPitch() : own);
    }
    if (force || m_updateFlags.getFlag(updateFilter) || (group && group->childrenNeedFilterUpdate()))
    {
        if (group)
        {
            const FilterParams groupParams = group->getFilterParams();
            // Filters do not stack: the stronger one wins, and the group's is taken on a tie.
            internalSetRoutingFilterParams(m_routingFilterParams > groupParams ? m_routingFilterParams : groupParams);
        }
        else
        {
            internalSetRoutingFilterParams(m_routingFilterParams);
        }
    }

    AuxManager* auxManager = routing_child_detail::engineAuxManager();
    const u32 nbAux = auxManager ? Calcs::getMin(auxManager->getCount(), ms_nbAux) : 0u;
    bool sendsChanged = force;
    for (u32 aux = 0; aux < nbAux && !sendsChanged && group; ++aux)
        sendsChanged = group->childrenNeedSendToAuxUpdate(aux);
    if (sendsChanged)
    {
        // Sends without a group or an aux bus stay zero, which puts the full level on the dry
        // path.
        f32 sends[ms_nbAux] = {0.0f, 0.0f, 0.0f};
        for (u32 aux = 0; aux < nbAux && group; ++aux)
            sends[aux] = group->getSendToAuxFactor(aux);
        internalSetSendToAux(sends);
    }
    m_updateFlags.clear();
}

void RoutingChild::internalSetSendToAux(const f32 (&sends)[ms_nbAux])
{
    f32 power = 0.0f;
    for (f32 send : sends)
        power += send * send;
    // Sends 1, 1, 0 have power 2 and become about 0.707 each. A single send of 0.6 has power 0.36
    // and leaves 0.8 for the dry path.
    if (power > 1.0f)
    {
        const f32 scale = 1.0f / std::sqrt(power);
        for (u32 aux = 0; aux < ms_nbAux; ++aux)
            m_linearVolumeToAuxArray[aux] = sends[aux] * scale;
        m_toMasterLinearVolume = 0.0f;
    }
    else
    {
        for (u32 aux = 0; aux < ms_nbAux; ++aux)
            m_linearVolumeToAuxArray[aux] = sends[aux];
        m_toMasterLinearVolume = std::sqrt(1.0f - power);
    }

    if (AuxManager* auxManager = routing_child_detail::engineAuxManager())
    {
        const void* identity = getAuxIdentity();
        auxManager->setChildLevels(identity, 1.0f, m_toMasterLinearVolume, 1.0f);
        const u32 nbAux = Calcs::getMin(auxManager->getCount(), ms_nbAux);
        for (u32 aux = 0; aux < nbAux; ++aux)
            auxManager->setChildSendLevel(identity, aux, m_linearVolumeToAuxArray[aux]);
    }
}

} // namespace aulo
