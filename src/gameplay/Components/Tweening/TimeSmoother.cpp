#include "gameplay/Components/Tweening/TimeSmoother.h"

namespace QAN
{

void TimeSmoother::init(f32 duration, f32 dist)
{
    m_duration = duration;
    m_dist = dist;
    const f32 cruise = getCruiseTime();
    // The owning set refuses a step without cruise time; its values are then
    // never read, but stay finite.
    vm = cruise > 0.0f ? (dist - 0.5f * vs * ts - 0.5f * ve * te) / cruise : 0.0f;
    ds = 0.5f * ts * (vs + vm);
    dm = dist - ds - 0.5f * te * (ve + vm);
    as = ts == 0.0f ? 0.0f : (vm - vs) / ts;
    ae = te == 0.0f ? 0.0f : (ve - vm) / te;
}

f32 TimeSmoother::getSmoothedT(f32 t) const
{
    if (m_dist <= 0.00001f)
        return t;
    const f32 x = t * m_duration;
    f32 d;
    if (x < ts)
    {
        d = vs * x + 0.5f * as * x * x;
    }
    else if (x <= m_duration - te)
    {
        d = ds + vm * (x - ts);
    }
    else
    {
        const f32 y = x - (m_duration - te);
        d = ds + dm + vm * y + 0.5f * ae * y * y;
    }
    return d / m_dist;
}

} // namespace QAN
