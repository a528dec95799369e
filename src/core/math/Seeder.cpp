#include "core/math/Seeder.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/math/Rand15.h"

namespace QAN
{

namespace
{
u32 sharedSeed()
{
    SystemAdapter* system = SystemAdapter::getptr();
    const f64 seconds = system ? system->getTime() : 0.0;
    // Whole seconds; a clock outside u32 (or NaN) must not make the cast undefined.
    return seconds >= 0.0 && seconds < 4294967296.0 ? u32(seconds) : 0u;
}
} // namespace

Seeder& Seeder::getSharedSeeder()
{
    // Braces: with parentheses some compilers read this as a function declaration.
    static Seeder shared{sharedSeed()};
    return shared;
}

u32 Seeder::GetUnseededU32(u32 min, u32 max)
{
    const f64 v = f64(rand15());
    return u32(f64(min) + (f64(max) - f64(min)) * v / 32768.0);
}

} // namespace QAN
