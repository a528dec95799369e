#include "core/math/Seeder.h"

#include "platform/os/os.h"

namespace QAN
{

Seeder& Seeder::getSharedSeeder()
{
    static Seeder shared(u32(os::getTime()));
    return shared;
}

} // namespace QAN
