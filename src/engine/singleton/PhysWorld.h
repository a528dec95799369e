#pragma once

#include "core/TemplateSingleton.h"

namespace QAN
{

// The physics world: no state of its own on this console, only the instance
// that physics code reaches through getptr().
class PhysWorld : public TemplateSingleton<PhysWorld>
{
public:
    PhysWorld() = default;
    ~PhysWorld() override;
};

} // namespace QAN
