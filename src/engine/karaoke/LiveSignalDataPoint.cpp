#include "engine/karaoke/LiveSignalDataPoint.h"

#include <cmath>

namespace KaraokeScoring
{

namespace
{
// Square root the way the console computed it: its reciprocal-square-root
// estimate refined by one Newton step. The host's 1/sqrtf stands in for the
// estimate, so results agree with the console's to within the estimate's
// error, not bit for bit.
f32 volumeSquareRoot(f32 x)
{
    if (!(x > 0.0f))
        return 0.0f;
    const f32 e = 1.0f / std::sqrt(x);
    return x * e * 0.5f * (3.0f - e * e * x);
}
} // namespace

f32 LiveSignalDataPoint::GetVolume() const
{
    const f32 v = m_rms / 8192.0f;
    f32 s = volumeSquareRoot(v);
    if (s < 0.01f)
        s = 0.01f;
    if (s > 1.0f)
        s = 1.0f;
    return volumeSquareRoot(s);
}

} // namespace KaraokeScoring
