#pragma once

// Cooked tween data for the tests, written byte by byte in the data's own
// form (positional, big-endian), and read back through the serializer as the
// game reads it.

#include "core/Types.h"
#include "engine/actors/ActorTestSupport.h"
#include "core/strings/StringID.h"
#include "gameplay/Components/Tweening/TweenInterpreter_Template.h"

#include <cstring>
#include <string>
#include <vector>

namespace QANTest
{

struct CookedBytes
{
    std::vector<u8> bytes;

    CookedBytes& u32be(u32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(u8(v >> shift));
        return *this;
    }
    CookedBytes& f32be(f32 v)
    {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        return u32be(bits);
    }
    CookedBytes& append(const CookedBytes& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
};

// One cooked line step, preceded by its class CRC as in a step list.
struct LineStep
{
    f32 movement[3] = {0.0f, 0.0f, 0.0f};
    f32 duration = 1.0f;
    f32 ts = 0.0f, te = 0.0f, vs = 0.0f, ve = 0.0f;
    u32 rotateTrajectory = 0;
    u32 autoRotate = 0;
    f32 angle = 0.0f;
    f32 angleOffset = 0.0f;
    f32 scale[2] = {0.0f, 0.0f};
    f32 speed = -1.0f;

    CookedBytes cook() const
    {
        CookedBytes b;
        b.u32be(0x6A97A07Eu).f32be(duration).u32be(QAN::StringID("line").getId());
        b.f32be(ts).f32be(te).f32be(vs).f32be(ve).u32be(rotateTrajectory).u32be(autoRotate);
        b.f32be(angle).f32be(angleOffset).f32be(scale[0]).f32be(scale[1]).f32be(speed);
        return b.f32be(movement[0]).f32be(movement[1]).f32be(movement[2]);
    }
};

inline LineStep line(f32 x, f32 y, f32 z, f32 duration)
{
    LineStep s;
    s.movement[0] = x;
    s.movement[1] = y;
    s.movement[2] = z;
    s.duration = duration;
    return s;
}

inline CookedBytes wait(f32 duration)
{
    CookedBytes b;
    return b.u32be(0x44E6779Du).f32be(duration).u32be(QAN::StringID("wait").getId());
}

// A set record: name, the counted step list, iteration count.
inline CookedBytes set(const char* name, const std::vector<CookedBytes>& steps)
{
    CookedBytes b;
    b.u32be(QAN::StringID(name).getId()).u32be(u32(steps.size()));
    for (const CookedBytes& s : steps)
        b.append(s);
    return b.u32be(1);
}

// A Bezier node record: its authored position, handle and scale, then its
// tween (a set name and a phase offset) behind a presence word.
inline CookedBytes bezierNode(f32 x, f32 y, f32 z, f32 tx, f32 ty, f32 scale, const char* set = nullptr,
                              f32 offset = 0.0f)
{
    CookedBytes b;
    b.f32be(x).f32be(y).f32be(z).f32be(tx).f32be(ty).f32be(scale);
    if (!set)
        return b.u32be(0);
    return b.u32be(1).u32be(QAN::StringID(set).getId()).f32be(offset);
}

// A serializer stream starts with its data version word.
inline CookedBytes stream()
{
    CookedBytes b;
    return b.u32be(1);
}

// A stream of an interpreter template: the counted list of sets.
inline CookedBytes sets(const std::vector<CookedBytes>& list)
{
    CookedBytes b = stream();
    b.u32be(u32(list.size()));
    for (const CookedBytes& s : list)
        b.append(s);
    return b;
}

// The sets of `cooked`, read and loaded as their owner would.
inline bool loadTweens(QAN::TweenInterpreter_Template& t, const CookedBytes& cooked)
{
    if (!readCooked(t, cooked.bytes))
        return false;
    t.onTemplateLoaded();
    return true;
}

} // namespace QANTest
