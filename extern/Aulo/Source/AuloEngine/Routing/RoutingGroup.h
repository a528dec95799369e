/*
 * Declares the bus interface with its shared fade state, and the software bus that implements it.
 * RoutingGroup owns the timing; a subclass owns the stored values, the combination with the parent
 * and the change flags. For a change to reach the voices, the fades advance first, then the
 * children update, and only then are the flags reset.
 */
#pragma once

// A bus: a node of the routing tree whose volume, pitch, filter and aux sends
// its children add to their own. Changes may fade over a duration.

#include "AuloEngine/Routing/FilterParams.h"

namespace aulo
{

// Not copyable, since children and subgroups refer to a group by its address.
class RoutingGroup
{
public:
    // RoutingChild has its own constant of the same value. SoftwareRoutingGroup answers 0 past
    // this limit, so raising only the child's would leave the extra sends silent.
    static constexpr u32 ms_nbAux = 3;

    RoutingGroup() = default;
    virtual ~RoutingGroup() = default;
    RoutingGroup(const RoutingGroup&) = delete;
    RoutingGroup& operator=(const RoutingGroup&) = delete;

    // The internal setters receive each applied value, fade steps included, so they may run on
    // every update. The getters return what children should combine with.
    virtual void internalSetDecibelVolume(f32 dB) = 0;
    virtual f32 getDecibelVolume() const = 0;
    virtual bool childrenNeedVolumeUpdate() const = 0;
    virtual void internalSetPitch(f32 pitch) = 0;
    virtual f32 getPitch() const = 0;
    virtual bool childrenNeedPitchUpdate() const = 0;
    virtual void internalSetFilterParams(const FilterParams& params) = 0;
    virtual FilterParams getFilterParams() const = 0;
    virtual bool childrenNeedFilterUpdate() const = 0;
    virtual void internalSendToAux(u32 aux, f32 factor) = 0;
    virtual f32 getSendToAuxFactor(u32 aux) const = 0;
    virtual bool childrenNeedSendToAuxUpdate(u32 aux) const = 0;
    // Call it after all descendants have updated; earlier, they would miss the change.
    virtual void resetRoutingUpdateFlags() = 0;

    // A duration strictly between 0.01 s and 100 s fades; any other applies
    // at once and stops a fade in progress.
    void setDecibelVolume(f32 dB, f32 duration);
    void setPitch(f32 pitch, f32 duration);
    void setFilterParams(const FilterParams& params, f32 duration);
    void setSendToAux(u32 aux, f32 factor, f32 duration);
    // Advances every running fade by dt seconds.
    void updateFade(f32 dt);

    // Stores the pointer only: no ownership is taken and no flag is raised, so children see the
    // new parent's values at a forced update or the next change. The chain must not loop, because
    // SoftwareRoutingGroup recurses along it.
    void setParentGroup(RoutingGroup* parent) { m_parentGroup = parent; }
    RoutingGroup* getParentGroup() const { return m_parentGroup; }
    bool isFadingVolume() const { return m_fadingVolume; }
    bool isFadingPitch() const { return m_fadingPitch; }
    bool isFadingFilter() const { return m_fadingFilter; }
    bool isFadingSendToAux(u32 aux) const { return aux < ms_nbAux && m_fadingSendToAuxArray[aux]; }

protected:
    RoutingGroup* m_parentGroup = nullptr;

    f32 m_fadeVolumeDuration = 0.0f;
    f32 m_currentFadeVolumeTime = 0.0f;
    // The value last applied, without the parent's share, and the starting point of the next fade.
    f32 m_currentDecibelVolume = 0.0f;
    f32 m_fadeBeginningDecibelVolume = 0.0f;
    f32 m_fadeEndDecibelVolume = 0.0f;
    bool m_fadingVolume = false;

    f32 m_fadePitchDuration = 0.0f;
    f32 m_currentFadePitchTime = 0.0f;
    // Starts at 1, the neutral ratio, where the volume starts at the neutral 0 dB.
    f32 m_currentPitch = 1.0f;
    f32 m_fadeBeginningPitch = 1.0f;
    f32 m_fadeEndPitch = 1.0f;
    bool m_fadingPitch = false;

    // Begin and end stay fixed during a fade while the current value moves between them.
    FilterParams m_fadeBeginningFilterParams;
    FilterParams m_fadeEndFilterParams;
    FilterParams m_currentFilterParams;
    f32 m_fadeFilterDuration = 0.0f;
    f32 m_currentFadeFilterTime = 0.0f;
    bool m_fadingFilter = false;

    f32 m_fadeSendToAuxDurationArray[ms_nbAux] = {};
    f32 m_currentFadeSendToAuxTimeArray[ms_nbAux] = {};
    f32 m_currentSendToAuxFactorArray[ms_nbAux] = {};
    f32 m_fadeBeginningSendToAuxFactorArray[ms_nbAux] = {};
    f32 m_fadeEndSendToAuxFactorArray[ms_nbAux] = {};
    // Tells which entries of the arrays above are in use; updateFade skips the rest.
    bool m_fadingSendToAuxArray[ms_nbAux] = {};

private:
    // The apply methods are the one way to the internal setters, which keeps the current values in
    // step with the subclass.
    void applyDecibelVolume(f32 dB);
    void applyPitch(f32 pitch);
    void applyFilterParams(const FilterParams& params);
    void applySendToAux(u32 aux, f32 factor);
};

// The engine's buses: values kept here, combined up the parent chain.
class SoftwareRoutingGroup : public RoutingGroup
{
public:
    enum ChildrenFlag : u32
    {
        childrenVolume = 1,
        childrenFilter = 2,
        childrenPitch = 4,
        // The three sends take bits 8, 16 and 32, so another flag would have to start at 64.
        childrenAux0 = 8, // childrenAux0 << aux
    };

    void internalSetDecibelVolume(f32 dB) override;
    f32 getDecibelVolume() const override;
    bool childrenNeedVolumeUpdate() const override;
    void internalSetPitch(f32 pitch) override;
    f32 getPitch() const override;
    bool childrenNeedPitchUpdate() const override;
    void internalSetFilterParams(const FilterParams& params) override;
    FilterParams getFilterParams() const override;
    bool childrenNeedFilterUpdate() const override;
    void internalSendToAux(u32 aux, f32 factor) override;
    f32 getSendToAuxFactor(u32 aux) const override;
    bool childrenNeedSendToAuxUpdate(u32 aux) const override;
    void resetRoutingUpdateFlags() override { m_childrenNeedUpdateFlags.clear(); }

    // The own getters leave the parent out, unlike the virtual ones.
    f32 getOwnDecibelVolume() const { return m_decibelVolume.getValue(); }
    f32 getOwnPitch() const { return m_pitch.getValue(); }
    const FilterParams& getOwnFilterParams() const { return m_filterParams; }
    u32 getChildrenNeedUpdateFlags() const { return m_childrenNeedUpdateFlags.m_flags; }

private:
    FilterParams m_filterParams;
    FloatIntValue m_decibelVolume{-96.0f, 0.0f, 100.0f, 0.0f};
    FloatIntValue m_pitch{0.1f, 1.5f, 1000.0f, 1.0f};
    f32 m_sendToAuxArray[ms_nbAux] = {0.0f, 0.0f, 0.0f};
    // Stays set across any number of reads until resetRoutingUpdateFlags.
    Flags m_childrenNeedUpdateFlags;
};

} // namespace aulo
