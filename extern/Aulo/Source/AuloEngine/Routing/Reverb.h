/*
 * Makes the Wii's native reverb available as Reverb, adding nothing.
 */
#pragma once

#include "AuloEngine/Specific/_Wii/ReverbNative_Wii.h"

namespace aulo
{

class Reverb : public ReverbNative
{
};

} // namespace aulo
