#include "core/math/Seeder.h"

#include "platform/os/os.h"

namespace QAN
{

Seeder& Seeder::getSharedSeeder()
{
    // Braces: with parentheses some compilers read this as a function declaration.
    static Seeder shared{u32(os::getTime())};
    return shared;
}

} // namespace QAN
