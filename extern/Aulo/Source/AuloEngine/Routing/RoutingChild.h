#pragma once

// Something that plays through a routing group: its own volume, pitch and
// filter, combined with the group's on every update and handed to the voice.

#include "AuloEngine/Routing/FilterParams.h"

namespace aulo
{

class RoutingGroup;

class RoutingChild
{
public:
    static constexpr u32 ms_nbAux = 3;
    enum UpdateFlag : u32
    {
        updateVolume = 1,
        updateFilter = 2,
        updatePitch = 4,
    };

    RoutingChild() = default;
    virtual ~RoutingChild() = default;
    RoutingChild(const RoutingChild&) = delete;
    RoutingChild& operator=(const RoutingChild&) = delete;

    // Who this child is to the aux manager.
    virtual const void* getAuxIdentity() const { return this; }
    virtual void internalSetDecibelVolume(f32 dB, bool immediate) = 0;
    virtual void internalSetRoutingFilterParams(const FilterParams& params) = 0;
    virtual void internalSetPitch(f32 pitch) = 0;
    virtual void updateRouting(bool force);
    virtual void setRoutingGroup(RoutingGroup* group) { m_routingGroup = group; }

    RoutingGroup* getRoutingGroup() const { return m_routingGroup; }

    void setDecibelVolume(f32 dB);
    void setPitch(f32 pitch);
    void setRoutingFilterParams(const FilterParams& params);
    void resetRoutingValues();

    f32 getDecibelVolume() const { return m_routingDecibelVolume.getValue(); }
    f32 getPitch() const { return m_routingPitch.getValue(); }
    const FilterParams& getRoutingFilterParams() const { return m_routingFilterParams; }
    u32 getUpdateFlags() const { return m_updateFlags.m_flags; }
    f32 getLinearVolumeToAux(u32 aux) const { return aux < ms_nbAux ? m_linearVolumeToAuxArray[aux] : 0.0f; }
    f32 getToMasterLinearVolume() const { return m_toMasterLinearVolume; }

    // Equal power between the dry path and the aux sends: when the sends'
    // power passes 1 they are scaled down to it and the dry path is silent.
    void internalSetSendToAux(const f32 (&sends)[ms_nbAux]);

protected:
    RoutingGroup* m_routingGroup = nullptr;
    FloatIntValue m_routingDecibelVolume{-96.0f, 0.0f, 100.0f, 0.0f};
    FloatIntValue m_routingPitch{0.0f, 1.5f, 100000.0f, 1.0f};
    FilterParams m_routingFilterParams;
    Flags m_updateFlags;
    f32 m_linearVolumeToAuxArray[ms_nbAux] = {0.0f, 0.0f, 0.0f};
    f32 m_toMasterLinearVolume = 1.0f;
};

} // namespace aulo
