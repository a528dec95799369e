#pragma once

#include "AuloEngine/Specific/_Wii/AuxNative_Wii.h"

namespace aulo
{

// The engine's aux manager.
class AuxManager : public AuxManagerNative
{
public:
    explicit AuxManager(u32 count) : AuxManagerNative(count) {}
};

} // namespace aulo
