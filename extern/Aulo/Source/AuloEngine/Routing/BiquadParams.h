#pragma once

// Second-order filter coefficients for a voice, designed in double precision
// and handed to the voice in 2.14 fixed point.

#include "AuloEngine/Routing/FilterParams.h"

namespace ax
{
struct Biquad;
}

namespace aulo
{

class FilterBase
{
public:
    enum FilterType : u32
    {
        Off = 0,
        LowPass = 1,
        HighPass = 2,
        BandPass = 3,
        Notch = 4,
        PeakBandEq = 5,
        LowShelf = 6,
        HighShelf = 7,
    };

    virtual ~FilterBase() = default;
    virtual void setFilterParams(FilterType type, f32 frequency, f32 quality, f32 decibelGain) = 0;
    virtual void setFilterOff() = 0;

protected:
    FilterParams m_filterParams;
};

class BiquadParams : public FilterBase
{
public:
    explicit BiquadParams(u32 samplingRate) : m_samplingRate(samplingRate) {}

    void setFilterParams(FilterType type, f32 frequency, f32 quality, f32 decibelGain) override;
    void setFilterOff() override { m_filterType = Off; }

    // Writes B0, B1, B2, A1, A2 into the voice's coefficients.
    void setBiquadParams(ax::Biquad& block) const;
    // Two's-complement 2.14 fixed point; a fraction above one half rounds up.
    static u16 makeU16OutOfDouble(f64 coefficient);

    FilterType getFilterType() const { return m_filterType; }
    f64 getB0() const { return m_B0; }
    f64 getB1() const { return m_B1; }
    f64 getB2() const { return m_B2; }
    // The feedback terms are kept negated, ready for y += A1 y1 + A2 y2.
    f64 getA1() const { return m_A1; }
    f64 getA2() const { return m_A2; }

private:
    FilterType m_filterType = Off;
    u32 m_samplingRate;
    f32 m_decibelGain = 0.0f;
    f32 m_frequency = 0.0f;
    f32 m_bandwidth = 0.0f;
    f64 m_B0 = 0.0;
    f64 m_B1 = 0.0;
    f64 m_B2 = 0.0;
    f64 m_A1 = 0.0;
    f64 m_A2 = 0.0;
};

} // namespace aulo
