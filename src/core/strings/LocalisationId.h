#pragma once

#include "core/Types.h"

namespace QAN
{

// Number of a localised text line; the lines themselves belong to the
// localisation service.
class LocalisationId
{
public:
    static constexpr u32 InvalidValue = 0xFFFFFFFFu;
    // A LocalisationId holding InvalidValue (constant-initialised).
    static const LocalisationId Invalid;

    constexpr LocalisationId() : value(InvalidValue) {}
    constexpr explicit LocalisationId(u32 v) : value(v) {}

    constexpr bool isValid() const { return value != InvalidValue; }

    friend constexpr bool operator==(const LocalisationId& a, const LocalisationId& b) { return a.value == b.value; }
    friend constexpr bool operator!=(const LocalisationId& a, const LocalisationId& b) { return a.value != b.value; }
    friend constexpr bool operator<(const LocalisationId& a, const LocalisationId& b) { return a.value < b.value; }

    u32 value;
};

static_assert(sizeof(LocalisationId) == 4, "a LocalisationId is stored as its 32-bit value");

} // namespace QAN
