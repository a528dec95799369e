#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/sound/BusDef.h"

namespace QAN
{

// A set of bus settings applied together, with its precedence, lifetime and
// fades. The name is not cooked: the record holding the mix gives it.
class BusMix
{
public:
    QAN_DECLARE_SERIALIZE()

    // A copy of the index-th bus setting.
    BusDef getBusDefinition(u32 index) const { return m_busDefs[index]; }

    StringID m_name;
    // Lower values take precedence.
    u32 m_priority = 1;
    // Seconds; above 0 the mix stops by itself after that time.
    f32 m_duration = -1.f;
    f32 m_fadeIn = 1.f;
    f32 m_fadeOut = 1.f;
    vector<BusDef> m_busDefs;
};

} // namespace QAN
