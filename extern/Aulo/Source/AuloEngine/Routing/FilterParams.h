#pragma once

// The filter a routing child or group asks for, ordered by how strongly it
// shapes the sound, and the blend used while a group fades between two.

#include "AuloEngine/Routing/Calcs.h"

namespace aulo
{

class FilterParams
{
public:
    enum Type : u32
    {
        off = 0,
        lowPass = 1,
        highPass = 2,
        bandPass = 3,
    };

    static constexpr f32 ms_minFrequency = 10.0f;
    static constexpr f32 ms_maxFrequency = 12800.0f;

    FilterParams() = default;
    FilterParams(Type type, f32 frequency, f32 quality);

    Type getType() const { return m_type; }
    f32 getFrequency() const { return m_frequency.getValue(); }
    f32 getQuality() const { return m_quality; }
    void setType(Type type) { m_type = type; }
    void setFrequency(f32 hz) { m_frequency.setValue(hz); }
    void setQuality(f32 q) { m_quality = q; }

    // The frequency at which a filter of this type lets everything through.
    static f32 getInactiveFrequencyForFilterType(Type type);
    // The same type made inaudible: the end point of a fade to or from off.
    FilterParams getRelatedInactiveFilterParams() const;

    // Stronger filtering is greater: a later type, or within one type the
    // frequency that cuts more.
    bool operator>(const FilterParams& other) const;
    bool operator==(const FilterParams& other) const;
    bool operator!=(const FilterParams& other) const { return !(*this == other); }

    static FilterParams mix(const FilterParams& from, const FilterParams& to, f32 t);

private:
    Type m_type = off;
    FloatIntValue m_frequency{ms_minFrequency, ms_maxFrequency, 10.0f, ms_minFrequency};
    f32 m_quality = 1.0f;
};

} // namespace aulo
