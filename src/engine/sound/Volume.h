#pragma once

#include "core/Types.h"

namespace QAN
{

// A level in decibels (0 leaves the sound unchanged); cooked as one float.
struct Volume
{
    constexpr Volume() = default;
    constexpr explicit Volume(f32 decibels) : m_decibels(decibels) {}

    f32 m_decibels = 0.0f;
};

} // namespace QAN
