#pragma once

#include "core/Types.h"

namespace QAN
{

// Names one playing sound or music instance. 0xFFFFFFFF names none; new
// handles count from 1 to 0xFFFFFFF0 and then start again at 1, so 0 and the
// top values are never issued.
class SoundHandle
{
public:
    static constexpr u32 InvalidValue = 0xFFFFFFFFu;
    static constexpr u32 LastHandle = 0xFFFFFFF0u;

    constexpr SoundHandle() = default;
    // Implicit: handles travel as their 32-bit word through events and the
    // instance pool.
    constexpr SoundHandle(u32 handle) : m_handle(handle) {}
    constexpr operator u32() const { return m_handle; }

    constexpr bool isValid() const { return m_handle != InvalidValue; }
    constexpr bool isInvalid() const { return m_handle == InvalidValue; }
    void invalidate() { m_handle = InvalidValue; }

    // Process-wide counter, main thread only.
    static SoundHandle getNextAvailableHandle();
    // Sets the counter; for tests and restarts.
    static void setNextHandleForTests(u32 next);

    u32 m_handle = InvalidValue;
};

inline constexpr SoundHandle InvalidSoundHandle{};

} // namespace QAN
