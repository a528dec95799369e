#pragma once

#include "core/Types.h"

namespace QAN
{

// The curves a key moves along towards the next one, in their
// (time, begin, change, duration) form: begin at time 0, begin + change at
// time = duration.
namespace EasingFunctions
{
f32 Linear(f32 t, f32 b, f32 c, f32 d);
f32 Step(f32 t, f32 b, f32 c, f32 d);
f32 QuadIn(f32 t, f32 b, f32 c, f32 d);
f32 QuadOut(f32 t, f32 b, f32 c, f32 d);
f32 QuadInOut(f32 t, f32 b, f32 c, f32 d);
f32 CubicIn(f32 t, f32 b, f32 c, f32 d);
f32 CubicOut(f32 t, f32 b, f32 c, f32 d);
f32 CubicInOut(f32 t, f32 b, f32 c, f32 d);
f32 QuartIn(f32 t, f32 b, f32 c, f32 d);
f32 QuartOut(f32 t, f32 b, f32 c, f32 d);
f32 QuartInOut(f32 t, f32 b, f32 c, f32 d);
f32 QuintIn(f32 t, f32 b, f32 c, f32 d);
f32 QuintOut(f32 t, f32 b, f32 c, f32 d);
f32 QuintInOut(f32 t, f32 b, f32 c, f32 d);
f32 BounceIn(f32 t, f32 b, f32 c, f32 d);
f32 BounceOut(f32 t, f32 b, f32 c, f32 d);
f32 BounceInOut(f32 t, f32 b, f32 c, f32 d);
f32 ElasticIn(f32 t, f32 b, f32 c, f32 d);
f32 ElasticOut(f32 t, f32 b, f32 c, f32 d);
f32 ElasticInOut(f32 t, f32 b, f32 c, f32 d);
f32 SineIn(f32 t, f32 b, f32 c, f32 d);
f32 SineOut(f32 t, f32 b, f32 c, f32 d);
f32 SineInOut(f32 t, f32 b, f32 c, f32 d);
f32 BackIn(f32 t, f32 b, f32 c, f32 d);
f32 BackOut(f32 t, f32 b, f32 c, f32 d);
f32 BackInOut(f32 t, f32 b, f32 c, f32 d);
f32 CircIn(f32 t, f32 b, f32 c, f32 d);
f32 CircOut(f32 t, f32 b, f32 c, f32 d);
f32 CircInOut(f32 t, f32 b, f32 c, f32 d);
} // namespace EasingFunctions

class Easing
{
public:
    // Stored as a u32 in every position/angle/scale key; the numbering is
    // the data's, so Bounce comes before Elastic.
    enum Type : u32
    {
        Linear = 0,
        Step,
        QuadIn,
        QuadOut,
        QuadInOut,
        CubicIn,
        CubicOut,
        CubicInOut,
        QuartIn,
        QuartOut,
        QuartInOut,
        QuintIn,
        QuintOut,
        QuintInOut,
        BounceIn,
        BounceOut,
        BounceInOut,
        ElasticIn,
        ElasticOut,
        ElasticInOut,
        SineIn,
        SineOut,
        SineInOut,
        BackIn,
        BackOut,
        BackInOut,
        CircIn,
        CircOut,
        CircInOut,
        Count
    };

    using Function = f32 (*)(f32, f32, f32, f32);

    // One curve picked by its number: a single table lookup at construction,
    // an indirect call per evaluation. Callers hand only numbers below Count
    // (the track reader turns any other into Linear).
    class Functor
    {
    public:
        explicit Functor(Type type);
        f32 operator()(f32 t, f32 b, f32 c, f32 d) const { return m_function(t, b, c, d); }

    private:
        Function m_function;
    };

    // Numbers the data may carry that name no curve read as Linear.
    static Type sanitize(u32 type) { return type < Count ? Type(type) : Linear; }
};

} // namespace QAN
