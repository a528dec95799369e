#pragma once

#include "core/Types.h"

namespace QAN
{

// What the adapter needs of a video component it updates. The component
// lives with the actors, above the services, which reach it only through
// this interface.
class IVexoAdapterComponent
{
public:
    virtual ~IVexoAdapterComponent() = default;
    // A started video whose actor the world does not update (inactive).
    virtual bool needsAdapterUpdate() const = 0;
    virtual void Update(f32 dt) = 0;
};

} // namespace QAN
