#pragma once

// Decibel, linear and loudness ("psycho-linear") volume conversions. The
// loudness curve maps a slider position to decibels the way a listener hears
// it; two 256-entry tables make both directions cheap.

#include "core/Types.h"

namespace aulo
{

class Volume
{
public:
    static constexpr u32 ms_tableSize = 256;

    static void createSingleton();
    static void destroySingleton();
    static Volume* singleton() { return ms_singleton; }

    Volume();

    static f32 getLinearVolumeFromDecibelVolume(f32 dB);
    static f32 getDecibelVolumeFromLinearVolume(f32 linear);
    // The loudness curve for x in [0, 1]: 0 dB at 1, about -98.7 dB at 0.
    static f32 getDecibels(f32 x);

    f32 getDecibelsFromPsychoLinear(f32 x) const;
    f32 getPsychoLinearFromDecibels(f32 dB) const;

    const f32* getDecibelsFromPsychoLinearTable() const { return m_decibelsFromPsychoLinearArray; }
    const f32* getPsychoLinearFromDecibelsTable() const { return m_psychoLinearFromDecibelsArray; }

private:
    static Volume* ms_singleton;

    f32 m_decibelsFromPsychoLinearArray[ms_tableSize];
    f32 m_psychoLinearFromDecibelsArray[ms_tableSize];
};

} // namespace aulo
