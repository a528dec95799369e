#pragma once

#include "core/Types.h"

namespace QAN
{

// Identity of a body-tracking device (a tracked player). Plain value: copies
// are plain copies. A default id is DEVICE_NONE.
struct DeviceId
{
    // Every bit set: the "no device" answer of every device query.
    static const DeviceId DEVICE_NONE;

    u64 m_id = ~u64(0);

    bool operator==(const DeviceId& other) const { return m_id == other.m_id; }
    bool operator!=(const DeviceId& other) const { return m_id != other.m_id; }
};

inline constexpr DeviceId DeviceId::DEVICE_NONE{~u64(0)};

} // namespace QAN
